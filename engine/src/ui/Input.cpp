/*
 * Turns each frame's pointer events into touches with a phase and a movement. NewFrame ages the
 * tracked touches, applies the events in order and then copies the result into view_, which the
 * button queries read, so their answers hold until the next NewFrame. The static Input functions
 * pass on to the current application's state, or to an empty one if there is no application.
 */
#include "engine/Input.hpp"

#include <algorithm>

#include "engine/Application.hpp"

namespace engine {

namespace {

// The delta adds up over a frame: moves from 10 to 12 and then to 15 give 5.
void MoveTo(TouchPoint& t, Vec2 p) {
  t.delta = t.delta + (p - t.position);
  t.position = p;
}

const InputState& Current() {
  // Static, because Input::Touches returns a reference that must outlive the call.
  static const InputState none;
  return Application::HasCurrent() ? Application::Current().GetInput() : none;
}

}  // namespace

// The pressed (not yet released) touch of a pointer.
InputState::Tracked* InputState::Live(int id) {
  // A touch waiting for its release is skipped, so a second press in the same frame starts a touch
  // of its own.
  for (auto& t : tracked_)
    if (t.touch.id == id && t.touch.phase != TouchPhase::Ended && !t.releasePending) return &t;
  return nullptr;
}

bool InputState::MouseHeld(int button) const {
  for (auto& t : view_)
    if (t.id == button && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
      return true;
  return false;
}

bool InputState::MousePressed(int button) const {
  for (auto& t : view_)
    if (t.id == button) return t.phase == TouchPhase::Began;
  return false;
}

bool InputState::MouseReleased(int button) const {
  for (auto& t : view_)
    if (t.id == button && t.phase == TouchPhase::Ended) return true;
  return false;
}

bool InputState::AnyPressed() const {
  for (auto& t : view_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
  return false;
}

// A quick tap spans frames: Began in the first, Ended at releasePosition in the second, erased at
// the start of the third. Erasing comes before the pending releases are applied, or the Ended
// phase would never be seen.
void InputState::NewFrame(const std::vector<PlatformEvent>& events) {
  // Touches released last frame are gone; the others stand still until an
  // event of this frame says otherwise.
  std::erase_if(tracked_, [](const Tracked& t) { return t.touch.phase == TouchPhase::Ended; });
  for (auto& t : tracked_) {
    t.touch.delta = {};
    if (t.releasePending) {
      t.releasePending = false;
      t.touch.phase = TouchPhase::Ended;
      MoveTo(t.touch, t.releasePosition);
    } else {
      t.touch.phase = TouchPhase::Stationary;
    }
  }
  using Type = PlatformEvent::Type;
  for (const auto& e : events) {
    if (e.type != Type::PointerDown && e.type != Type::PointerMove && e.type != Type::PointerUp)
      continue;
    // Taken before the check for a live touch, so the mouse position also follows hovering.
    if (e.pointer == 0) mouse_ = e.position;
    Tracked* live = Live(e.pointer);
    switch (e.type) {
      case Type::PointerDown:
        if (live) {  // the release was lost: end the old press
          MoveTo(live->touch, e.position);
          live->touch.phase = TouchPhase::Ended;
        }
        tracked_.push_back({TouchPoint{e.pointer, TouchPhase::Began, e.position, {}}, false, {}});
        break;
      case Type::PointerMove:
        if (!live) break;  // hovering
        MoveTo(live->touch, e.position);
        // Began survives a move in the same frame; otherwise MousePressed would miss the press.
        if (live->touch.phase != TouchPhase::Began) live->touch.phase = TouchPhase::Moved;
        break;
      case Type::PointerUp:
        if (!live) break;
        if (live->touch.phase == TouchPhase::Began) {
          // Ending the touch now would hide its Began phase, so the release waits for the next
          // NewFrame.
          live->releasePending = true;
          live->releasePosition = e.position;
        } else {
          MoveTo(live->touch, e.position);
          live->touch.phase = TouchPhase::Ended;
        }
        break;
      default:
        break;
    }
  }
  view_.clear();
  for (auto& t : tracked_) view_.push_back(t.touch);
}

int Input::TouchCount() {
  return static_cast<int>(Current().Touches().size());
}

TouchPoint Input::Touch(int index) {
  auto& v = Current().Touches();
  if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return {};
  return v[static_cast<std::size_t>(index)];
}

const std::vector<TouchPoint>& Input::Touches() {
  return Current().Touches();
}

bool Input::MouseHeld(int button) {
  return Current().MouseHeld(button);
}

bool Input::MousePressed(int button) {
  return Current().MousePressed(button);
}

bool Input::MouseReleased(int button) {
  return Current().MouseReleased(button);
}

Vec2 Input::MousePosition() {
  return Current().MousePosition();
}

bool Input::AnyPressed() {
  return Current().AnyPressed();
}

}  // namespace engine
