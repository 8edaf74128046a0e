// Draws the engine's quads and text with an SDL2 renderer, into the game area
// of the window (letterboxed to 9:16 when the window is wider).
//
// Frames are drawn into an off-window target and copied to the window on
// Present, so the last presented frame can always be read back (screenshots).
//
// A frame's draw calls are first noted down as small commands; EndFrame
// compares them with the last frame drawn and only rasterises when they
// differ, and Present only shows a frame that was drawn anew (or when the
// window asked to be painted again). A game standing still costs neither the
// drawing nor the copy to the window. When only a few calls changed (a
// countdown ticking), only the part of the frame they cover is drawn again.
//
// Materials, chosen by Material::shader:
//   "grey"  the sprite desaturated (a grey copy of its texture, cached).
//   "hole"  a dim overlay in the tint colour over the whole quad, with a clear
//           circle. Vector "_Center" (x, y) is the circle's centre in the quad's
//           normalised space: 0..1 from the quad's left edge and from its
//           bottom edge. Float "_Silder" is the radius as a fraction of the
//           quad's width (0: no hole). The sprite is not drawn.
//   anything else draws the sprite normally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SdlGeometry.hpp"
#include "engine/Render.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

struct SdlTextConfig {
  std::filesystem::path font;      // regular face (TrueType or collection)
  std::filesystem::path boldFont;  // empty: the regular face made bold by the font engine
  std::size_t lineCacheEntries = 512;
  std::size_t fontSizes = 16;  // font sizes kept open at once
};

class SdlRenderer final : public Renderer {
 public:
  struct CacheStats {
    std::size_t textures = 0, textureBytes = 0;  // sprite rasters
    std::size_t textLines = 0, textBytes = 0;    // rendered lines of text
    std::size_t fonts = 0;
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
  // The whole window of the last presented frame, bars included.
  bool SaveScreenshot(const std::filesystem::path& file) override;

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

 private:
  class Textures;
  class Text;
  friend class Text;

  // One draw call as noted down: what it drew and where, by value, so a frame
  // can be compared with the one before after the caller's objects changed.
  struct Command {
    enum class Kind : std::uint8_t { Sprite, Hole, Text };
    enum class Look : std::uint8_t { Plain, Grey };
    Kind kind = Kind::Sprite;
    Look look = Look::Plain;
    FillMethod fill = FillMethod::None;
    bool clipped = false;
    int clip[4] = {0, 0, 0, 0};  // window pixels of the game area: x, y, w, h
    const Sprite* sprite = nullptr;
    std::size_t spriteName = 0;  // hash of the sprite's path, against a reused address
    Vec2 corners[4];
    Color tint;
    float amount = 1;
    float hole[3] = {0, 0, 0};  // centre u, v and radius of the "hole" material
    std::size_t text = 0;       // index of the text in the frame's texts
  };
  struct FrameList {
    Color clear;
    std::vector<Command> commands;
    std::vector<TextDraw> texts;  // reused slots; the first `textCount` are this frame's
    std::size_t textCount = 0;
  };
  static bool Same(const Command& a, const FrameList& fa, const Command& b, const FrameList& fb);
  static bool Same(const FrameList& a, const FrameList& b);
  // A rectangle of game-area pixels, rows from the top; `whole`: all of it.
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool whole = false;
    bool Empty() const { return !whole && (x1 <= x0 || y1 <= y0); }
    void Add(const Box& b);
  };
  // What a command may touch (false when that cannot be told).
  bool BoundsOf(const Command& c, const FrameList& f, Box* out);
  // Where `now` differs from `last`: the cover of the commands that changed.
  Box Damage(const FrameList& now, const FrameList& last);
  // Whether drawing `frame` only inside `part` gives the pixels a whole draw
  // gives there. SDL's software renderer samples a scaled or turned picture
  // differently when a clip cuts through it, so there none may be cut.
  bool ExactInPart(const FrameList& frame, const Box& part);

  void MakeTargets();
  void ApplyFrameState();
  // The clip of a draw call in window pixels; false when it clips everything away.
  bool ClipOf(const Rect* clip, Command& c);
  // The whole frame, or only inside `part`.
  void Rasterise(const FrameList& frame, const Box* part);
  void DrawQuad(const Command& c);
  void DrawHole(const Command& c);
  void ErrorOnce(const std::string& key, const std::string& message);
  std::uint8_t ByteOf(float v) const;

  SDL_Renderer* renderer_;
  int windowW_ = 0, windowH_ = 0;
  sdl::PixelRect area_;
  SDL_Texture* targets_[2] = {nullptr, nullptr};
  int back_ = 0;        // target being drawn
  int presented_ = -1;  // target shown last, -1 before the first frame
  bool inFrame_ = false;
  SDL_Texture* circle_ = nullptr;  // mask of the "hole" material
  std::unique_ptr<Textures> textures_;
  std::unique_ptr<Text> text_;
  std::set<std::string> reported_;
  std::size_t drawCalls_ = 0, lastDrawCalls_ = 0;
  FrameList frames_[2];
  int recording_ = 0;       // the list being noted down; the other is the last rasterised
  bool haveLast_ = false;   // the other list is what the target at back_/presented_ holds
  bool pending_ = false;    // a frame was rasterised into targets_[back_] and not yet shown
  bool repaint_ = false, forceDraw_ = false;
  bool softwareClips_ = false;  // the renderer is SDL's software one (see ExactInPart)
  // Per target: where it differs from the last frame rasterised.
  Box stale_[2];
  std::size_t framesFinished_ = 0, framesRasterised_ = 0, framesPresented_ = 0, framesInPart_ = 0;
  double drawingCpuMs_ = 0;
};

}  // namespace engine
