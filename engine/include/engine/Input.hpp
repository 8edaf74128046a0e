// Polled input: the touches and mouse buttons of the current frame.
//
// The frame loop feeds it the platform's pointer events right after polling
// them, before any component runs, so every component of the frame reads the
// same state. Pointer ids are mouse buttons on the desktop (0 = left) and
// finger ids on a phone (the first finger is 0); every pressed pointer is a
// touch, and mouse button b follows pointer b, so game code that asks for
// "a touch or mouse button 0" works the same on both.
//
// A press and its release in the same frame are not lost: the touch reads as
// Began in that frame and as Ended in the next one (likewise MousePressed and
// then MouseReleased).
#pragma once

#include <vector>

#include "engine/Math.hpp"
#include "engine/Platform.hpp"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct TouchPoint {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;  // screen pixels of the game area, origin bottom-left
  Vec2 delta;     // movement since the previous frame
};

// The touches of one application, fed by its frame loop.
class InputState {
 public:
  const std::vector<TouchPoint>& Touches() const { return view_; }
  bool MouseHeld(int button) const;
  bool MousePressed(int button) const;
  bool MouseReleased(int button) const;
  Vec2 MousePosition() const { return mouse_; }
  bool AnyPressed() const;

  // Frame loop: take this frame's events.
  void NewFrame(const std::vector<PlatformEvent>& events);

 private:
  struct Tracked {
    TouchPoint touch;
    bool releasePending = false;  // pressed and released in the same frame
    Vec2 releasePosition;
  };
  Tracked* Live(int id);

  std::vector<Tracked> tracked_;
  std::vector<TouchPoint> view_;
  Vec2 mouse_;
};

// The input state of the running application (none pressed when no
// application runs).
class Input {
 public:
  // Touches of this frame, the oldest press first; a released touch is still
  // listed (phase Ended) in the frame of its release.
  static int TouchCount();
  // The touch at `index` (0 .. TouchCount()-1); a default touch when out of range.
  static TouchPoint Touch(int index);
  static const std::vector<TouchPoint>& Touches();

  // Mouse button `button` (pointer of the same id): held, pressed this frame,
  // released this frame.
  static bool MouseHeld(int button);
  static bool MousePressed(int button);
  static bool MouseReleased(int button);
  // Last known position of pointer 0 (the mouse, or the first finger).
  static Vec2 MousePosition();
  // True while any pointer is pressed.
  static bool AnyPressed();
};

}  // namespace engine
