// A frame's draw calls noted down by value, and what a backend that keeps its
// last frame needs to draw no more than what changed.
//
// A backend notes each call into a DrawList while the frame is built. At the end
// of the frame a RedrawTracker compares the list with the last one rasterised
// and tells the backend to skip the frame (nothing changed), to draw it again
// only inside a box (a few calls changed), or to draw it whole. It also keeps,
// for each of the backend's targets, where that target is behind, so that a
// backend drawing into two targets in turn can catch the other one up.
//
// None of this is tied to a drawing library: the headless backend runs the same
// tracker over its recorded frames, so tests can see what would be drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Material.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

// A rectangle of game-area pixels, rows from the top; `whole`: all of it.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool whole = false;
  static constexpr PixelBox Whole() { return {0, 0, 0, 0, true}; }
  bool Empty() const { return !whole && (x1 <= x0 || y1 <= y0); }
  void Add(const PixelBox& b);
  bool Apart(const PixelBox& b) const;
  bool Inside(const PixelBox& outer) const;
  long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool operator==(const PixelBox&) const = default;
};

// One draw call as noted down: what it draws and where, by value, so a frame
// can be compared with the one before after the caller's objects changed.
struct DrawCommand {
  enum class Kind : std::uint8_t { Sprite, Hole, Text };
  Kind kind = Kind::Sprite;
  bool grey = false;  // Sprite: drawn through the grey effect
  FillMethod fill = FillMethod::None;
  bool clipped = false;
  int clip[4] = {0, 0, 0, 0};  // game-area pixels, rows from the top: x, y, w, h
  const Sprite* sprite = nullptr;
  std::size_t spriteName = 0;  // hash of the sprite's path, against a reused address
  Vec2 corners[4];
  Color tint;
  float amount = 1;
  MaterialLook look;     // Hole: its centre and radius
  std::size_t text = 0;  // Text: index of the text in the list's texts
};

class DrawList {
 public:
  // Starts a list for a game area of `width` x `height` pixels.
  void Begin(Color clear, int width, int height);
  // Notes a call down. Calls that draw nothing (transparent, empty fill, clipped
  // away) are left out; calls that cannot be drawn are left out and `problem`
  // says why (a short key and a sentence, for the backend's log, once per key).
  struct Problem {
    std::string key, message;
  };
  void AddSprite(const SpriteDraw& draw, Problem* problem);
  void AddText(const TextDraw& draw, Problem* problem);

  // Keeps only the first `n` calls.
  void Truncate(std::size_t n) {
    if (n < commands_.size()) commands_.resize(n);
  }

  Color Clear() const { return clear_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  const TextDraw& TextOf(const DrawCommand& c) const { return texts_[c.text]; }

  static bool Same(const DrawCommand& a, const DrawList& la, const DrawCommand& b,
                   const DrawList& lb);
  // Same area and background colour.
  static bool SameBackground(const DrawList& a, const DrawList& b);
  // Same background, same calls in the same order.
  static bool Same(const DrawList& a, const DrawList& b);
  // How many calls from the start the two lists share, and whether they share
  // the background as well (false: 0).
  static std::size_t SharedStart(const DrawList& a, const DrawList& b);

 private:
  // The clip in pixels; false when it clips everything away.
  bool ClipOf(const Rect* clip, DrawCommand& c, Problem* problem) const;

  Color clear_;
  int width_ = 0, height_ = 0;
  std::vector<DrawCommand> commands_;
  std::vector<TextDraw> texts_;  // reused slots; the first `textCount_` are this frame's
  std::size_t textCount_ = 0;
};

// What a backend knows of its own drawing that the tracker asks about.
class DrawFacts {
 public:
  virtual ~DrawFacts() = default;
  // Where a text call may put pixels, game coordinates, with room to spare;
  // false when that cannot be told.
  virtual bool TextExtent(const TextDraw& draw, Rect* out) = 0;
  // Whether drawing `c` cut by a clip gives, inside the clip, the pixels drawing
  // it whole gives (some renderers sample a scaled picture differently when cut).
  virtual bool ExactWhenCut(const DrawCommand&) { return true; }
  // Whether `c` writes every pixel of its rectangle with an opaque colour, so
  // that nothing drawn before it there can be seen (an upright quad without a
  // fill, in an opaque tint, of a picture without a transparent pixel).
  virtual bool Opaque(const DrawCommand&) { return false; }
};

// The pixels `c` may touch, with a margin for filtering and rounding; false
// when that cannot be told.
bool BoundsOf(const DrawCommand& c, const DrawList& list, DrawFacts& facts, PixelBox* out);

// Corners forming an upright, unmirrored rectangle.
bool AxisAligned(const Vec2 (&corners)[4]);

struct RedrawPlan {
  enum class Kind : std::uint8_t { Skip, Part, Whole };
  Kind kind = Kind::Whole;
  PixelBox part;  // Part: the box to draw again (clear it, draw what reaches into it)
  // Calls that need not be drawn: a later opaque call covers every pixel
  // they touch. As many entries as the list has calls.
  std::vector<bool> hidden;
};

class RedrawTracker {
 public:
  // `targets`: how many frame buffers the backend draws into in turn (1 or 2).
  explicit RedrawTracker(int targets = 1);

  // The list to note the coming frame into.
  DrawList& Recording() { return lists_[recording_]; }

  // What to do with the frame just noted down. `force`: draw it whole whatever
  // it matches. Call Drawn() once the plan was carried out (unless skipped).
  const RedrawPlan& Finish(bool force, DrawFacts& facts);
  // The frame of the last Finish (the one to rasterise).
  const DrawList& Current() const { return lists_[recording_]; }
  // The last frame rasterised before it; null before the first one.
  const DrawList* Previous() const { return haveLast_ ? &lists_[recording_ ^ 1] : nullptr; }
  // The plan was carried out into the target being drawn. `kept`: false when
  // the target does not keep its pixels (drawn straight to a window), so the
  // next frame is drawn whole.
  void Drawn(bool kept = true);
  // The target drawn into was shown: the next frame goes into the other one.
  void Shown();
  // The targets lost their pixels (new targets, a lost device), and there are
  // now `targets` of them: the next frame is drawn whole, into target 0.
  void Reset(int targets);
  int Target() const { return back_; }

  // A part larger than this share of the area is drawn whole.
  static constexpr int kWholeAbove = 3;  // one third

 private:
  // Where `now` differs from `last`: the cover of the calls that changed.
  PixelBox Damage(const DrawList& now, const DrawList& last, DrawFacts& facts);
  bool ExactInPart(const DrawList& frame, const PixelBox& part, DrawFacts& facts);
  void Hide(const DrawList& frame, DrawFacts& facts);

  int targets_;
  DrawList lists_[2];
  int recording_ = 0;
  bool haveLast_ = false;
  int back_ = 0;
  PixelBox stale_[2];
  PixelBox change_;
  RedrawPlan plan_;
};

}  // namespace engine
