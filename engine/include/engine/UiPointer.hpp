// Pointer events of the UI: what widgets receive when they are pressed,
// released, clicked and dragged.
//
// The UI system finds the topmost raycast-target element under a press and
// hands each kind of event to the nearest node, from that element up to its
// canvas, that has a running component taking that kind:
//
// - down: when the press begins; up: when that press ends (wherever it ends);
// - click: on release, when no drag began and the release is over the same
//   element (or something inside it);
// - drag begin / drag / drag end: once the pointer has moved more than the
//   drag threshold (10 canvas pixels) from the press point; they go to the
//   nearest node that takes any drag kind, and a drag that began means no
//   click for that press.
//
// - press leave / press return: the pointer of a press has moved off the nearest
//   node (from the pressed element up) that takes these kinds, or a drag began
//   for the press: it can no longer click there; it came back over that node
//   before release, no drag having begun. Press feedback follows them.
//
// Nodes inside a canvas group that is not interactable get nothing (the press
// is still theirs: nothing behind them receives it).
#pragma once

#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace engine {

class Node;

namespace pointer {
inline constexpr unsigned kDown = 1u << 0;
inline constexpr unsigned kUp = 1u << 1;
inline constexpr unsigned kClick = 1u << 2;
inline constexpr unsigned kDragBegin = 1u << 3;
inline constexpr unsigned kDrag = 1u << 4;
inline constexpr unsigned kDragEnd = 1u << 5;
inline constexpr unsigned kPressLeave = 1u << 6;
inline constexpr unsigned kPressReturn = 1u << 7;
inline constexpr unsigned kAnyDrag = kDragBegin | kDrag | kDragEnd;
inline constexpr unsigned kPressOver = kPressLeave | kPressReturn;
inline constexpr unsigned kAll = kDown | kUp | kClick | kAnyDrag | kPressOver;
}  // namespace pointer

struct PointerEvent {
  int pointer = 0;        // pointer id (mouse button or finger)
  Vec2 position;          // screen pixels of the game area, origin bottom-left
  Vec2 pressPosition;     // where the press began, screen pixels
  Vec2 delta;             // movement since the previous event of this press, screen pixels
  Vec2 canvasPosition;    // `position` in canvas pixels
  Weak<Node> pressed;     // the element the press landed on
  bool dragging = false;  // a drag has begun for this press
};

// Mixed into a Component to receive pointer events. PointerKinds() says which
// kinds the component takes (pointer::k... bits); the others pass on to the
// ancestors.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual unsigned PointerKinds() const = 0;
  virtual void OnPointerDown(const PointerEvent& /*e*/) {}
  virtual void OnPointerUp(const PointerEvent& /*e*/) {}
  virtual void OnPointerClick(const PointerEvent& /*e*/) {}
  virtual void OnDragBegin(const PointerEvent& /*e*/) {}
  virtual void OnDrag(const PointerEvent& /*e*/) {}
  virtual void OnDragEnd(const PointerEvent& /*e*/) {}
  virtual void OnPressLeave(const PointerEvent& /*e*/) {}
  virtual void OnPressReturn(const PointerEvent& /*e*/) {}
};

}  // namespace engine
