// Draws the engine's quads and text with an SDL2 renderer, into the game area
// of the window (letterboxed to 9:16 when the window is wider).
//
// Frames are drawn into an off-window target and copied to the window on
// Present, so the last presented frame can always be read back (screenshots).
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
  // Copies the finished frame to the window and shows it.
  void Present();

  const sdl::PixelRect& Area() const { return area_; }
  int WindowWidth() const { return windowW_; }
  int WindowHeight() const { return windowH_; }
  // False when the font could not be opened (text is then measured by estimate
  // and not drawn; the reason was logged once).
  bool FontReady() const;
  CacheStats Stats() const;
  // Quads and text lines drawn in the last finished frame.
  std::size_t DrawCallsLastFrame() const { return lastDrawCalls_; }

 private:
  class Textures;
  class Text;
  friend class Text;

  void MakeTargets();
  void ApplyFrameState();
  bool SetClip(const Rect* clip);
  void DrawHole(const SpriteDraw& d, const Material& m);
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
};

}  // namespace engine
