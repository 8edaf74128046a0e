// Draws the engine's quads and text with an SDL2 renderer, into the game area
// of the window (letterboxed to 9:16 when the window is wider).
//
// Frames are drawn into an off-window target and copied to the window on
// Present, so the last presented frame can always be read back (screenshots).
//
// A frame's draw calls are noted down into the engine's DrawList; at EndFrame
// the engine's RedrawTracker says whether to skip the frame (it draws what the
// last one drew), draw it only where it changed, or draw it whole, and which
// calls are hidden under later opaque ones. Present only shows a frame that was
// drawn anew (or when the window asked to be painted again).
//
// Materials are drawn as engine/Material.hpp describes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "SdlGeometry.hpp"
#include "engine/backend/DrawList.hpp"
#include "engine/backend/Render.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Storage;

struct CachedTexture;
class RasterCache;

struct SdlTextConfig {
  std::filesystem::path font;      // regular face (TrueType or collection)
  std::filesystem::path boldFont;  // empty: the regular face made bold by the font engine
  std::size_t lineCacheEntries = 512;
  // Faces kept open at once; each is set to the size asked of it last, and the
  // one used longest ago takes a size none of them has.
  std::size_t fontFaces = 3;
  // Where what the font engine told is kept between runs (see
  // engine/platform/sdl/SdlTextCache.hpp), through the storage the renderer is
  // given (UseStorage); empty: not kept.
  std::filesystem::path cacheFolder;
};

class SdlRenderer final : public Renderer {
 public:
  struct CacheStats {
    std::size_t textures = 0, textureBytes = 0;  // sprite rasters
    std::size_t textLines = 0, textBytes = 0;    // rendered lines of text
    std::size_t fonts = 0;
    std::size_t fontSizesSet = 0;  // times an open face was set to another size
    std::size_t rasterised = 0;    // vector pictures rasterised (not from the raster cache)
  };

  // Draws with `renderer` (owned by the caller, which outlives this object)
  // into a window of windowW x windowH pixels.
  SdlRenderer(SDL_Renderer* renderer, int windowW, int windowH, SdlTextConfig text,
              std::size_t textureCacheBytes = 96u << 20);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  Vec2 OutputSize() const override;
  void BeginFrame(Color clear) override;
  void DrawSprite(const SpriteDraw& draw) override;
  void DrawText(const TextDraw& draw) override;
  Vec2 MeasureText(const std::string& text, const TextStyle& style, float maxWidth) override;
  void EndFrame() override;
  // Makes the picture's raster as a still picture drawn at that size gets it, kept for
  // kPreparedSeconds even when no frame draws it.
  void Prepare(const SpriteDraw& draw) override;
  static constexpr double kPreparedSeconds = 300;
  // The whole window of the last presented frame, bars included.
  bool SaveScreenshot(const std::filesystem::path& file) override;

  // Where rasters of vector pictures are kept between runs (null: nowhere).
  void SetRasterCache(std::shared_ptr<RasterCache> rasters);
  // Where the text cache (SdlTextConfig::cacheFolder) is read and written; until
  // it is given, none is kept.
  void UseStorage(std::shared_ptr<Storage> storage);

  // The window's pixel size changed.
  void WindowResized(int windowW, int windowH);
  // The device lost its textures (some drivers on resize or sleep): rebuild.
  void DeviceReset();
  // The window lost its pixels (uncovered, shown again): the next Present
  // shows the last frame again even when nothing changed.
  void Repaint() { repaint_ = true; }
  // The next frame is rasterised even when it draws what the last one drew.
  void ForceRedraw() { forceDraw_ = true; }
  // Copies the frame drawn last to the window and shows it, when it is new or
  // the window needs painting; otherwise the window keeps what it shows.
  void Present();

  const sdl::PixelRect& Area() const { return area_; }
  int WindowWidth() const { return windowW_; }
  int WindowHeight() const { return windowH_; }
  // False when the font could not be opened (text is then measured by estimate
  // and not drawn; the reason was logged once).
  bool FontReady() const;
  CacheStats Stats() const;
  // Pictures and text lines that a frame drawn whole (every call drawn by
  // itself) does not draw, and that nothing drew in this many seconds, are
  // freed then. A frame that draws mostly pictures not held shows a new
  // screen: before it makes any, the pictures of files it does not draw are
  // freed, and after it is drawn the text lines it did not draw.
  void KeepUnusedPictures(double seconds) { keepUnusedSeconds_ = seconds; }
  // Quads and text lines drawn in the last finished frame (for a frame that
  // matched the one before, that frame's count; for a frame drawn in part,
  // what was drawn again).
  std::size_t DrawCallsLastFrame() const { return lastDrawCalls_; }
  // Frames finished, frames rasterised (the others matched the frame before)
  // and frames shown in the window, since the renderer was made.
  std::size_t FramesFinished() const { return framesFinished_; }
  std::size_t FramesRasterised() const { return framesRasterised_; }
  // CPU time this thread spent turning frames into pixels and presenting them
  // (SDL's drawing), in milliseconds since the renderer opened.
  double DrawingCpuMs() const { return drawingCpuMs_; }
  // Of those rasterised, the frames drawn again only where they changed.
  std::size_t FramesRasterisedInPart() const { return framesInPart_; }
  std::size_t FramesPresented() const { return framesPresented_; }
  // Off-window targets frames are drawn into in turn (0: drawn straight to the window).
  int Targets() const { return (targets_[0] != nullptr) + (targets_[1] != nullptr); }
  // Frames drawn whole that started from the still layer, and layers made.
  std::size_t FramesFromLayer() const { return framesFromLayer_; }
  // Frames that drew mostly pictures not held (a new screen), for which the
  // pictures only the screens before drew were freed first.
  std::size_t ScreensEntered() const { return screensEntered_; }
  std::size_t LayersMade() const { return layersMade_; }

 private:
  class Textures;
  class Text;
  friend class Text;

  // What the tracker asks of this renderer.
  struct Facts;
  friend struct Facts;

  void MakeTargets();
  // Draws `frame`'s calls from `first` on (those not hidden) into the current target.
  void DrawCalls(const DrawList& frame, std::size_t first, std::size_t end, const PixelBox* part,
                 const std::vector<bool>* hidden);
  // For a frame drawn whole: whether it starts from the still layer (making it
  // anew when more of its calls have stood still). When it does, `skip` marks
  // the calls the layer holds, beside the ones already marked.
  bool UseLayer(const DrawList& frame, DrawFacts& facts, std::vector<bool>& skip);
  void ApplyFrameState();
  // The whole frame, or only inside `part`, leaving out the calls `hidden` marks.
  void BeginTarget(SDL_Texture* target, Color clear);
  void Rasterise(const DrawList& frame, const PixelBox* part, const std::vector<bool>& hidden);
  void DrawQuad(const DrawCommand& c);
  // The raster `c` draws (null when it cannot be had; the reason is logged once).
  const CachedTexture* TextureOf(const DrawCommand& c);
  // Whether `c` writes every pixel of its rectangle opaquely (see DrawFacts).
  bool Opaque(const DrawCommand& c);
  void DrawHole(const DrawCommand& c);
  void Report(const DrawList::Problem& problem);
  void ErrorOnce(const std::string& key, const std::string& message);
  std::uint8_t ByteOf(float v) const;

  SDL_Renderer* renderer_;
  int windowW_ = 0, windowH_ = 0;
  sdl::PixelRect area_;
  SDL_Texture* targets_[2] = {nullptr, nullptr};
  int presented_ = -1;  // target shown last, -1 before the first frame
  bool inFrame_ = false;
  SDL_Texture* circle_ = nullptr;  // mask of the "hole" effect, made when first drawn
  bool holeMaskMade_ = false;
  std::unique_ptr<Textures> textures_;
  std::unique_ptr<Text> text_;
  std::unique_ptr<Facts> facts_;
  std::set<std::string> reported_;
  std::size_t drawCalls_ = 0, lastDrawCalls_ = 0;
  RedrawTracker frames_;
  bool pending_ = false;  // a frame was rasterised into the tracker's target and not yet shown
  bool repaint_ = false, forceDraw_ = false;
  bool entering_ = false;  // the frame being finished shows a new screen (see KeepUnusedPictures)
  bool softwareClips_ = false;  // the renderer is SDL's software one (see Facts::ExactWhenCut)
  // Per call of the frame being drawn: whether its picture has the size it
  // had in the frame before (or is new), and so is rasterised at that size.
  std::vector<bool> settled_;
  std::vector<bool> skip_;  // per call of the frame being drawn: left out (hidden, or in the layer)
  using SizeKey = std::tuple<const Sprite*, std::size_t, std::size_t>;  // picture, n-th use
  std::map<SizeKey, std::pair<float, float>> sizes_;
  std::set<SizeKey> resizing_;
  // Notes each picture's drawn size; true when one stopped being resized
  // (its raster changes, so the frame is drawn whole).
  bool NoteSizes(const DrawList& frame);
  // The calls of the frame that stand still (the ground, the car, the frames
  // and panels around moving things) drawn once into a texture of their own;
  // engine/platform/sdl/SdlLayer.cpp says which calls it may hold.
  SDL_Texture* layer_ = nullptr;
  DrawList layerList_;                   // the frame the layer was made from
  std::vector<std::size_t> layerCalls_;  // the calls of it the layer holds
  bool layerValid_ = false;
  // Per call of the last frame drawn whole: for how many frames before it the
  // call had stood still.
  std::vector<int> stillFor_;
  std::size_t layersMade_ = 0, framesFromLayer_ = 0, screensEntered_ = 0;
  std::size_t framesFinished_ = 0, framesRasterised_ = 0, framesPresented_ = 0, framesInPart_ = 0;
  double drawingCpuMs_ = 0;
  double keepUnusedSeconds_ = 2;
};

}  // namespace engine
