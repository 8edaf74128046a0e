// What the engine asks a backend to draw. Everything is in screen pixels of the
// game area, origin bottom-left, y up.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Resources.hpp"

namespace engine {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // x, y: bottom-left corner
  constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
  }
  constexpr bool operator==(const Rect&) const = default;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

struct SpriteDraw {
  const Sprite* sprite = nullptr;  // null: a plain quad in the tint colour
  Vec2 corners[4];                 // bottom-left, top-left, top-right, bottom-right
  Color tint = Color::White();
  FillMethod fill = FillMethod::None;
  float fillAmount = 1;  // fraction drawn, from the left / bottom / top clockwise
  const Material* material = nullptr;
  const Rect* clip = nullptr;  // optional clipping rectangle
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
  float size = 36;  // pixel height of the font on screen
  Color color = Color::Black();
  HAlign h = HAlign::Center;
  VAlign v = VAlign::Middle;
  bool wrap = true;
  bool bold = false;
  float letterSpacing = 0;  // extra pixels between characters
  float lineSpacing = 1;    // multiple of the line height
  Color outline = Color::Clear();
  float outlineWidth = 0;
};

struct TextDraw {
  std::string text;  // UTF-8
  TextStyle style;
  Rect box;
  const Rect* clip = nullptr;
  // Extra x shift of each character after layout, screen pixels: one entry per
  // code point of `text`, line breaks included; missing entries count as 0.
  std::vector<float> charOffsets;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Size of the game area in pixels.
  virtual Vec2 OutputSize() const = 0;
  virtual void BeginFrame(Color clear) = 0;
  virtual void DrawSprite(const SpriteDraw& draw) = 0;
  virtual void DrawText(const TextDraw& draw) = 0;
  // Size the text would take, wrapped at maxWidth when style.wrap (0: no limit).
  virtual Vec2 MeasureText(const std::string& text, const TextStyle& style, float maxWidth) = 0;
  virtual void EndFrame() = 0;
  // Makes ready what drawing `draw` would take (its picture's raster at that size),
  // without drawing it, so that the frame that first draws it need not make it; what
  // is made so is kept a while even when no frame draws it. Nothing by default.
  virtual void Prepare(const SpriteDraw& /*draw*/) {}
  // Writes the last finished frame as PNG; false when it cannot.
  virtual bool SaveScreenshot(const std::filesystem::path& file) = 0;
  // False when nobody looks at the frames (a headless bot run): the frame loop
  // then skips drawing altogether.
  virtual bool WantsFrames() const { return true; }
};

class RedrawTracker;
struct RedrawPlan;

// Headless: keeps what would have been drawn in the last frame, for tests. It
// also runs the engine's redraw tracking over its frames (engine/backend/DrawList.hpp),
// so tests can see what a backend that keeps its last frame would draw again.
class RecordingRenderer final : public Renderer {
 public:
  struct Item {
    bool isText = false;
    SpriteDraw sprite;
    std::string spritePath;
    TextDraw text;
    std::string materialShader;
  };
  explicit RecordingRenderer(Vec2 size);
  ~RecordingRenderer() override;
  void Resize(Vec2 size) { size_ = size; }
  Vec2 OutputSize() const override { return size_; }
  void BeginFrame(Color clear) override;
  void DrawSprite(const SpriteDraw& draw) override;
  void DrawText(const TextDraw& draw) override;
  Vec2 MeasureText(const std::string& text, const TextStyle& style, float maxWidth) override;
  void EndFrame() override;
  bool SaveScreenshot(const std::filesystem::path&) override { return false; }
  bool WantsFrames() const override { return recording_; }
  // Recording is on by default (tests read it); runs that only simulate switch it off.
  void SetRecording(bool on) { recording_ = on; }

  // The items of the last finished frame, in drawing order.
  const std::vector<Item>& LastFrame() const { return last_; }
  std::size_t FramesDrawn() const { return frames_; }
  // Items whose sprite path or text contains `needle`.
  std::vector<const Item*> Find(const std::string& needle) const;
  // What the redraw tracking made of the last finished frame: skipped, drawn in
  // part (and where) or whole, and which of its calls are hidden under later
  // opaque ones (untextured opaque quads: pictures are never read here).
  const RedrawPlan& LastPlan() const;

 private:
  class Facts;
  Vec2 size_;
  std::unique_ptr<RedrawTracker> redraws_;
  std::unique_ptr<Facts> facts_;
  std::unique_ptr<RedrawPlan> plan_;
  std::vector<Item> current_, last_;
  std::size_t frames_ = 0;
  bool recording_ = true;
};

}  // namespace engine
