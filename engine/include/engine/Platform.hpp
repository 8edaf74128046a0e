// What a backend gives the engine: events, frame pacing, clocks, screen size.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Time.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

class AudioDevice;
class Storage;

struct PlatformEvent {
  enum class Type { Quit, Pause, Resume, PointerDown, PointerMove, PointerUp, Resize };
  Type type = Type::Quit;
  int pointer = 0;  // touch or mouse button id
  Vec2 position;    // screen pixels, origin bottom-left
};

struct ScreenSize {
  int width = 1080;
  int height = 1920;
};

// How far the screen's edges are covered (a notch, rounded corners, a home
// indicator), in screen pixels.
struct SafeInsets {
  float left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const SafeInsets&) const = default;
};

class Platform : public Clock {
 public:
  ~Platform() override = default;
  // Called once at the start of each frame: moves pending events to `out`.
  virtual void PollEvents(std::vector<PlatformEvent>& out) = 0;
  // Duration of the last frame in seconds (before clamping and scaling).
  virtual double FrameSeconds() = 0;
  virtual ScreenSize Screen() const = 0;
  // After the frame has been drawn: show it and wait for the next one.
  virtual void Present() {}
  // True for backends without a window (tests, CI, the bot).
  virtual bool IsHeadless() const = 0;
  // Where frames are drawn.
  virtual Renderer& GetRenderer() = 0;
  // Windowed backends may sleep until something moves; the engine tells them
  // whether anything animates (tweens, animators, pressed pointers).
  virtual void SetBusy(bool /*busy*/) {}
  // Where sounds play. The default plays nothing (a backend without sound).
  virtual AudioDevice& GetAudio();
  // The user's preferred locales, best first ("zh-CN", "en_US"); empty when
  // the system does not say.
  virtual std::vector<std::string> PreferredLocales() const { return {}; }
  // The part of the screen that is not safe to draw controls on.
  virtual SafeInsets SafeArea() const { return {}; }
  // The application's storage, handed over as the application starts: what the
  // backend keeps between runs (its caches) goes through it.
  virtual void UseStorage(std::shared_ptr<Storage> /*storage*/) {}
  // Shakes the device for about `milliseconds` (how a touch feels); nothing on a
  // device that cannot vibrate.
  virtual void Vibrate(int /*milliseconds*/) {}
};

}  // namespace engine
