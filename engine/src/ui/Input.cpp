#include "engine/Input.hpp"

#include <algorithm>

namespace engine {

namespace {

struct Tracked {
  TouchPoint touch;
  bool releasePending = false;  // pressed and released in the same frame
  Vec2 releasePosition;
};

struct State {
  std::vector<Tracked> tracked;
  std::vector<TouchPoint> view;
  Vec2 mouse;
};

State& S() {
  static State state;
  return state;
}

// The pressed (not yet released) touch of a pointer.
Tracked* Live(int id) {
  for (auto& t : S().tracked)
    if (t.touch.id == id && t.touch.phase != TouchPhase::Ended && !t.releasePending) return &t;
  return nullptr;
}

const TouchPoint* Find(int id) {
  for (auto& t : S().view)
    if (t.id == id) return &t;
  return nullptr;
}

void MoveTo(Tracked& t, Vec2 p) {
  t.touch.delta = t.touch.delta + (p - t.touch.position);
  t.touch.position = p;
}

}  // namespace

int Input::TouchCount() {
  return static_cast<int>(S().view.size());
}

TouchPoint Input::Touch(int index) {
  auto& v = S().view;
  if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return {};
  return v[static_cast<std::size_t>(index)];
}

const std::vector<TouchPoint>& Input::Touches() {
  return S().view;
}

bool Input::MouseHeld(int button) {
  for (auto& t : S().view)
    if (t.id == button && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
      return true;
  return false;
}

bool Input::MousePressed(int button) {
  const TouchPoint* t = Find(button);
  return t && t->phase == TouchPhase::Began;
}

bool Input::MouseReleased(int button) {
  for (auto& t : S().view)
    if (t.id == button && t.phase == TouchPhase::Ended) return true;
  return false;
}

Vec2 Input::MousePosition() {
  return S().mouse;
}

bool Input::AnyPressed() {
  for (auto& t : S().view)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
  return false;
}

void Input::Reset() {
  S() = State{};
}

void Input::NewFrame(const std::vector<PlatformEvent>& events) {
  State& s = S();
  // Touches released last frame are gone; the others stand still until an
  // event of this frame says otherwise.
  std::erase_if(s.tracked, [](const Tracked& t) { return t.touch.phase == TouchPhase::Ended; });
  for (auto& t : s.tracked) {
    t.touch.delta = {};
    if (t.releasePending) {
      t.releasePending = false;
      t.touch.phase = TouchPhase::Ended;
      MoveTo(t, t.releasePosition);
    } else {
      t.touch.phase = TouchPhase::Stationary;
    }
  }
  using Type = PlatformEvent::Type;
  for (const auto& e : events) {
    if (e.type != Type::PointerDown && e.type != Type::PointerMove && e.type != Type::PointerUp)
      continue;
    if (e.pointer == 0) s.mouse = e.position;
    Tracked* live = Live(e.pointer);
    switch (e.type) {
      case Type::PointerDown:
        if (live) {  // the release was lost: end the old press
          MoveTo(*live, e.position);
          live->touch.phase = TouchPhase::Ended;
        }
        s.tracked.push_back({TouchPoint{e.pointer, TouchPhase::Began, e.position, {}}, false, {}});
        break;
      case Type::PointerMove:
        if (!live) break;  // hovering
        MoveTo(*live, e.position);
        if (live->touch.phase != TouchPhase::Began) live->touch.phase = TouchPhase::Moved;
        break;
      case Type::PointerUp:
        if (!live) break;
        if (live->touch.phase == TouchPhase::Began) {
          live->releasePending = true;
          live->releasePosition = e.position;
        } else {
          MoveTo(*live, e.position);
          live->touch.phase = TouchPhase::Ended;
        }
        break;
      default:
        break;
    }
  }
  s.view.clear();
  for (auto& t : s.tracked) s.view.push_back(t.touch);
}

}  // namespace engine
