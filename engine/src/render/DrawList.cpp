/*
 * Records a frame's draw calls and works out how little of it must be drawn again. AddSprite and
 * AddText drop calls that would show nothing and copy the rest, so a list can still be compared
 * after its sources have changed. RedrawTracker records into two lists in turn. Finish compares
 * the new list with the previous one and plans a skip, a part or the whole; Drawn then notes what
 * the target has received and swaps the lists, and Shown swaps the targets. That order matters,
 * because Finish leaves in change_ what Drawn reads. Boxes are in pixels with y down, draw calls
 * have y up.
 */
#include "engine/backend/DrawList.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

namespace {

bool Finite(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// Equal, or both not numbers: a frame with such a value still matches itself.
bool SameFloat(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}
bool SameColor(const Color& a, const Color& b) {
  return SameFloat(a.r, b.r) && SameFloat(a.g, b.g) && SameFloat(a.b, b.b) && SameFloat(a.a, b.a);
}
bool SameRect(const Rect& a, const Rect& b) {
  return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.w, b.w) && SameFloat(a.h, b.h);
}
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return SameFloat(a.size, b.size) && SameColor(a.color, b.color) && a.h == b.h && a.v == b.v &&
         a.wrap == b.wrap && a.bold == b.bold && SameFloat(a.letterSpacing, b.letterSpacing) &&
         SameFloat(a.lineSpacing, b.lineSpacing) && SameColor(a.outline, b.outline) &&
         SameFloat(a.outlineWidth, b.outlineWidth);
}

int Pixel(float v, bool up) {
  // Converting a float beyond the range of int is undefined, so it is limited first.
  v = std::clamp(v, -1e6f, 1e6f);
  return static_cast<int>(up ? std::ceil(v) : std::floor(v));
}

}  // namespace

// ---------------------------------------------------------------- boxes

void PixelBox::Add(const PixelBox& b) {
  // An empty box must stay out of the min and max below, or its corners would stretch the result.
  // Whole absorbs whatever is added to it.
  if (whole || b.Empty()) return;
  if (b.whole || Empty()) {
    *this = b;
    return;
  }
  x0 = std::min(x0, b.x0);
  y0 = std::min(y0, b.y0);
  x1 = std::max(x1, b.x1);
  y1 = std::max(y1, b.y1);
}

bool PixelBox::Apart(const PixelBox& b) const {
  // The far edges are exclusive: a box ending at x = 10 and one starting at 10 share no pixel and
  // count as apart.
  return b.x1 <= x0 || b.x0 >= x1 || b.y1 <= y0 || b.y0 >= y1;
}

bool PixelBox::Inside(const PixelBox& o) const {
  return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1;
}

bool AxisAligned(const Vec2 (&c)[4]) {
  // corners: bottom-left, top-left, top-right, bottom-right
  constexpr float e = 1e-3f;
  // The last two comparisons turn away mirrored and empty quads, so callers can take corner 0 as
  // the lowest and leftmost.
  return std::fabs(c[0].x - c[1].x) < e && std::fabs(c[2].x - c[3].x) < e &&
         std::fabs(c[0].y - c[3].y) < e && std::fabs(c[1].y - c[2].y) < e && c[3].x > c[0].x &&
         c[1].y > c[0].y;
}

// ---------------------------------------------------------------- the list

void DrawList::Begin(Color clear, int width, int height) {
  clear_ = clear;
  width_ = width;
  height_ = height;
  commands_.clear();
  // Only the count goes back to 0; the slots in texts_ stay for AddText to fill again.
  textCount_ = 0;
}

// False means that nothing of the call can be seen and the caller must not record it. Only a
// rectangle that is not a number is also reported as a problem.
bool DrawList::ClipOf(const Rect* clip, DrawCommand& c, Problem* problem) const {
  c.clipped = false;
  if (!clip) return true;
  if (!std::isfinite(clip->x) || !std::isfinite(clip->y) || !std::isfinite(clip->w) ||
      !std::isfinite(clip->h)) {
    *problem = {"clip", "a clipping rectangle is not a number; what it clips is not drawn"};
    return false;
  }
  if (clip->w <= 0 || clip->h <= 0) return false;  // clips everything away
  // Turns the rectangle from y up to y down and rounds it outwards. With height 100, y 10.5 and h
  // 20, top is 69.5 and bottom 89.5, giving rows 69 to 90, 21 high.
  float top = static_cast<float>(height_) - (clip->y + clip->h);
  float bottom = static_cast<float>(height_) - clip->y;
  int x0 = Pixel(clip->x, false), x1 = Pixel(clip->x + clip->w, true);
  int y0 = Pixel(top, false), y1 = Pixel(bottom, true);
  if (x1 <= x0 || y1 <= y0) return false;
  c.clipped = true;
  c.clip[0] = x0;
  c.clip[1] = y0;
  c.clip[2] = x1 - x0;
  c.clip[3] = y1 - y0;
  return true;
}

void DrawList::AddSprite(const SpriteDraw& d, Problem* problem) {
  for (auto& c : d.corners)
    if (!Finite(c)) {
      *problem = {"corners", "a quad with corners that are not numbers is not drawn" +
                                 (d.sprite ? " (sprite " + d.sprite->Path() + ")" : std::string())};
      return;
    }
  if (d.tint.a <= 0 || !std::isfinite(d.tint.a)) return;
  // Without a fill method the amount is always 1. A fill amount that is not a number counts as 0,
  // so the call is dropped just below.
  float amount =
      d.fill == FillMethod::None ? 1 : (std::isfinite(d.fillAmount) ? Clamp01(d.fillAmount) : 0);
  if (amount <= 0) return;
  DrawCommand c;
  if (!ClipOf(d.clip, c, problem)) return;
  std::copy(std::begin(d.corners), std::end(d.corners), c.corners);
  c.tint = d.tint;
  // The material's values as they are now: it may change before the next frame.
  MaterialLook look = LookOf(d.material);
  // A hole is described by its look alone, so no sprite, fill or grey flag is recorded, and Same
  // does not compare them for holes.
  if (look.effect == MaterialEffect::Hole) {
    c.kind = DrawCommand::Kind::Hole;
    c.look = look;
    commands_.push_back(c);
    return;
  }
  c.kind = DrawCommand::Kind::Sprite;
  c.grey = look.effect == MaterialEffect::Grey;
  c.fill = d.fill;
  c.amount = amount;
  c.sprite = d.sprite;
  // Compared beside the sprite itself, so that a sprite with another path counts as a change even
  // if it turns up at the same address.
  if (d.sprite) c.spriteName = std::hash<std::string>{}(d.sprite->Path());
  commands_.push_back(c);
}

void DrawList::AddText(const TextDraw& draw, Problem* problem) {
  if (draw.text.empty()) return;
  DrawCommand c;
  if (!ClipOf(draw.clip, c, problem)) return;
  // texts_ grows only when a frame holds more texts than any before it since the list was made.
  if (textCount_ == texts_.size()) texts_.emplace_back();
  // Assigned into a slot of an earlier frame: its strings keep their storage.
  TextDraw& kept = texts_[textCount_];
  kept.text = draw.text;
  kept.style = draw.style;
  kept.box = draw.box;
  // The rectangle belongs to the caller and may be gone by the time the list is read; ClipOf has
  // already put its pixels into the command.
  kept.clip = nullptr;
  kept.charOffsets = draw.charOffsets;
  c.kind = DrawCommand::Kind::Text;
  // An index, so it stays right when texts_ grows.
  c.text = textCount_++;
  commands_.push_back(c);
}

// Each command comes with its own list because a text command holds only an index. Kind and clip
// are compared first, then just the values that this kind records.
bool DrawList::Same(const DrawCommand& a, const DrawList& la, const DrawCommand& b,
                    const DrawList& lb) {
  if (a.kind != b.kind || a.clipped != b.clipped) return false;
  if (a.clipped && !std::equal(std::begin(a.clip), std::end(a.clip), std::begin(b.clip)))
    return false;
  if (a.kind == DrawCommand::Kind::Text) {
    const TextDraw& x = la.TextOf(a);
    const TextDraw& y = lb.TextOf(b);
    return x.text == y.text && SameRect(x.box, y.box) && SameStyle(x.style, y.style) &&
           std::equal(x.charOffsets.begin(), x.charOffsets.end(), y.charOffsets.begin(),
                      y.charOffsets.end(), SameFloat);
  }
  for (int i = 0; i < 4; ++i)
    if (!SameFloat(a.corners[i].x, b.corners[i].x) || !SameFloat(a.corners[i].y, b.corners[i].y))
      return false;
  if (!SameColor(a.tint, b.tint)) return false;
  if (a.kind == DrawCommand::Kind::Hole)
    return SameFloat(a.look.centre[0], b.look.centre[0]) &&
           SameFloat(a.look.centre[1], b.look.centre[1]) && SameFloat(a.look.radius, b.look.radius);
  return a.sprite == b.sprite && a.spriteName == b.spriteName && a.grey == b.grey &&
         a.fill == b.fill && SameFloat(a.amount, b.amount);
}

bool DrawList::SameBackground(const DrawList& a, const DrawList& b) {
  return a.width_ == b.width_ && a.height_ == b.height_ && SameColor(a.clear_, b.clear_);
}

bool DrawList::Same(const DrawList& a, const DrawList& b) {
  if (!SameBackground(a, b) || a.commands_.size() != b.commands_.size()) return false;
  for (std::size_t i = 0; i < a.commands_.size(); ++i)
    if (!Same(a.commands_[i], a, b.commands_[i], b)) return false;
  return true;
}

// Counts how many commands from the start are the same in both lists. Another size or clear colour
// gives 0, since then not even the background matches.
std::size_t DrawList::SharedStart(const DrawList& a, const DrawList& b) {
  if (!SameBackground(a, b)) return 0;
  std::size_t n = std::min(a.commands_.size(), b.commands_.size()), i = 0;
  while (i < n && Same(a.commands_[i], a, b.commands_[i], b)) ++i;
  return i;
}

// ---------------------------------------------------------------- bounds

bool BoundsOf(const DrawCommand& c, const DrawList& list, DrawFacts& facts, PixelBox* out) {
  float x0, x1, y0, y1;  // game coordinates, y up
  if (c.kind == DrawCommand::Kind::Text) {
    Rect r;
    // Without a known extent *out stays untouched and the caller has to allow for the text being
    // anywhere.
    if (!facts.TextExtent(list.TextOf(c), &r)) return false;
    x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
  } else {
    x0 = x1 = c.corners[0].x;
    y0 = y1 = c.corners[0].y;
    for (const Vec2& p : c.corners) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  }
  // Filtering and rounding reach a pixel or two past the exact edges.
  constexpr float kMargin = 2;
  const float h = static_cast<float>(list.Height());
  // Rounds outwards, so the box is never too small. With height 100, a quad over x 10.5 to 20 and
  // y 30 to 40 gives x 8 to 22 and y 58 to 72, margin included.
  PixelBox b{Pixel(x0 - kMargin, false), Pixel(h - y1 - kMargin, false), Pixel(x1 + kMargin, true),
             Pixel(h - y0 + kMargin, true), false};
  if (c.clipped) {
    b.x0 = std::max(b.x0, c.clip[0]);
    b.y0 = std::max(b.y0, c.clip[1]);
    b.x1 = std::min(b.x1, c.clip[0] + c.clip[2]);
    b.y1 = std::min(b.y1, c.clip[1] + c.clip[3]);
  }
  // Cuts the box to the frame. For something wholly outside, the far edge ends up at or before the
  // near one.
  b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, list.Width()), b.y1 = std::min(b.y1, list.Height());
  *out = b;
  return true;
}

namespace {

// The pixels an opaque upright quad surely writes: its rectangle less a pixel
// on every side inside the area (edges are rounded and filtered), inside its clip.
PixelBox CoveredBy(const DrawCommand& c, const DrawList& list) {
  const float h = static_cast<float>(list.Height());
  // Rounds inwards, the opposite of BoundsOf: claiming a pixel that is not fully covered would
  // hide something that shows through. A quad over x 10.5 to 20 is trusted only for 12 to 19.
  PixelBox b{Pixel(c.corners[0].x, true) + 1, Pixel(h - c.corners[1].y, true) + 1,
             Pixel(c.corners[3].x, false) - 1, Pixel(h - c.corners[0].y, false) - 1, false};
  // Edges at or past the area's own have nothing beside them to blend with.
  if (c.corners[0].x <= 0) b.x0 = 0;
  if (c.corners[1].y >= h) b.y0 = 0;
  if (c.corners[3].x >= static_cast<float>(list.Width())) b.x1 = list.Width();
  if (c.corners[0].y <= 0) b.y1 = list.Height();
  if (c.clipped) {
    b.x0 = std::max(b.x0, c.clip[0]);
    b.y0 = std::max(b.y0, c.clip[1]);
    b.x1 = std::min(b.x1, c.clip[0] + c.clip[2]);
    b.y1 = std::min(b.y1, c.clip[1] + c.clip[3]);
  }
  return b;
}

}  // namespace

// ---------------------------------------------------------------- the tracker

RedrawTracker::RedrawTracker(int targets) {
  Reset(targets);
}

void RedrawTracker::Reset(int targets) {
  targets_ = std::clamp(targets, 1, 2);
  haveLast_ = false;
  back_ = 0;
  // What the targets hold is unknown now, so each one must be drawn in full once before parts can
  // be used.
  for (PixelBox& b : stale_) b = PixelBox::Whole();
}

PixelBox RedrawTracker::Damage(const DrawList& now, const DrawList& last, DrawFacts& facts) {
  // Calls added, removed or reordered, or another background: all of it.
  if (now.Commands().size() != last.Commands().size() || !DrawList::SameBackground(now, last))
    return PixelBox::Whole();
  PixelBox damage;
  for (std::size_t i = 0; i < now.Commands().size(); ++i) {
    const DrawCommand& a = now.Commands()[i];
    const DrawCommand& b = last.Commands()[i];
    if (DrawList::Same(a, now, b, last)) continue;
    PixelBox was, is;
    // Both places count: the new one to show the command, the old one to bring back what lay
    // behind it. If either is unknown, everything is redrawn.
    if (!BoundsOf(a, now, facts, &is) || !BoundsOf(b, last, facts, &was)) return PixelBox::Whole();
    damage.Add(was);
    damage.Add(is);
  }
  return damage;
}

// A command lying across the edge of the part may come out differently when cut there. It has to
// be wholly inside, wholly outside or known to be exact when cut; an unknown extent counts as a
// no.
bool RedrawTracker::ExactInPart(const DrawList& frame, const PixelBox& part, DrawFacts& facts) {
  for (const DrawCommand& c : frame.Commands()) {
    if (facts.ExactWhenCut(c)) continue;
    PixelBox b;
    if (!BoundsOf(c, frame, facts, &b)) return false;
    if (!b.Apart(part) && !b.Inside(part)) return false;
  }
  return true;
}

void RedrawTracker::Hide(const DrawList& frame, DrawFacts& facts) {
  const auto& commands = frame.Commands();
  plan_.hidden.assign(commands.size(), false);
  // Quads smaller than this are not worth asking about as covers.
  constexpr long long kCoverArea = 64 * 64;
  constexpr std::size_t kCovers = 8;
  std::vector<PixelBox> covers;
  // Runs from the last command to the first, so the covers gathered so far are all drawn later, on
  // top of the command being tested.
  for (std::size_t i = commands.size(); i-- > 0;) {
    const DrawCommand& c = commands[i];
    PixelBox b;
    // Bounds are asked for only once there is a cover. A command with unknown bounds is never
    // hidden but may still become a cover itself.
    if (!covers.empty() && BoundsOf(c, frame, facts, &b)) {
      bool covered = false;
      // One cover has to contain the whole box; two that only do so together do not count.
      for (const PixelBox& cover : covers) covered = covered || b.Inside(cover);
      if (covered) {
        plan_.hidden[i] = true;
        // A hidden quad need not become a cover, as its area already lies within one.
        continue;
      }
    }
    if (c.kind != DrawCommand::Kind::Sprite || c.fill != FillMethod::None ||
        !AxisAligned(c.corners))
      continue;
    PixelBox inner = CoveredBy(c, frame);
    // The cheap size test runs first, so opacity is asked about only for quads large enough to
    // matter.
    if (inner.Area() < kCoverArea || !facts.Opaque(c)) continue;
    if (covers.size() < kCovers) {
      covers.push_back(inner);
    } else {
      // Once eight covers are kept, a larger one takes the place of the smallest. This bounds the
      // work per command and can only miss a chance to hide something.
      auto smallest = std::min_element(covers.begin(), covers.end(),
                                       [](auto& x, auto& y) { return x.Area() < y.Area(); });
      if (smallest->Area() < inner.Area()) *smallest = inner;
    }
  }
}

const RedrawPlan& RedrawTracker::Finish(bool force, DrawFacts& facts) {
  const DrawList& frame = lists_[recording_];
  const DrawList* last = Previous();
  plan_.part = PixelBox::Whole();
  // An unchanged frame needs no drawing at all, unless the caller forces it or there is no
  // previous list to compare with.
  if (last && !force && DrawList::Same(frame, *last)) {
    plan_.kind = RedrawPlan::Kind::Skip;
    plan_.hidden.clear();
    return plan_;
  }
  // Holds only the difference from the previous frame, not what the target lacks; Drawn passes it
  // on to the other target.
  change_ = last ? Damage(frame, *last, facts) : PixelBox::Whole();
  // The target drawn into may be behind by more than the last change.
  PixelBox part = force ? PixelBox::Whole() : stale_[back_];
  // With two targets, if the last frame changed box A on the other one and this frame changes box
  // B, the part has to span A and B.
  part.Add(change_);
  const long long area = static_cast<long long>(frame.Width()) * frame.Height();
  // Falls back to the whole frame when the part is too large a share of it to pay off, or when its
  // edge would cut a command that does not allow it. The area test is the cheaper one and goes
  // first.
  if (!part.whole && (part.Area() * kWholeAbove > area || !ExactInPart(frame, part, facts)))
    part = PixelBox::Whole();
  plan_.kind = part.whole ? RedrawPlan::Kind::Whole : RedrawPlan::Kind::Part;
  plan_.part = part;
  Hide(frame, facts);
  return plan_;
}

void RedrawTracker::Drawn(bool kept) {
  // The target just drawn is up to date, while the other one has missed this change. Misses add up
  // there until its own turn comes.
  stale_[back_] = PixelBox{};
  if (targets_ == 2) stale_[back_ ^ 1].Add(change_);
  haveLast_ = kept;
  // The list just drawn becomes the previous one, and the next frame is recorded over the older of
  // the two.
  recording_ ^= 1;
}

void RedrawTracker::Shown() {
  // With two targets the next frame goes into the other one; a single target stays where it is.
  if (targets_ == 2) back_ ^= 1;
}

}  // namespace engine
