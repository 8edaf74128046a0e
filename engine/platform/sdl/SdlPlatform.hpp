// The desktop backend: an SDL2 window with its renderer, mouse and touch
// input, frame pacing, the system clocks and the audio device.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SdlAudio.hpp"
#include "SdlGeometry.hpp"
#include "SdlRenderer.hpp"
#include "engine/Platform.hpp"
#include "engine/backend/RasterCache.hpp"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

namespace sdl {
struct LibraryFunctions;
}

// The font used when nothing else is asked for: the environment variable
// PARVELO_FONT when set, otherwise the CJK font of fonts-wqy-microhei.
std::filesystem::path DefaultFontFile();
inline constexpr const char* kSystemCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct SdlConfig {
  std::string title = "Parvelo";
  int width = 540;  // window size in pixels
  int height = 960;
  bool resizable = true;
  // Draw at the display's own pixel density where window units are larger than
  // pixels (a phone's browser).
  bool highDensity = false;
  // No visible window: the offscreen video driver and the dummy audio driver,
  // drawn by the software renderer. Runs without a display (CI, screenshots).
  // Also chosen when SDL_VIDEODRIVER=offscreen is set in the environment.
  bool offscreen = false;
  bool software = false;  // the software renderer even with a display
  bool vsync = true;
  // False: never wait (no idle sleep, no frame cap); for benchmarks and
  // offscreen runs that should go as fast as they can.
  bool pace = true;
  double idleWaitSeconds = 0.1;  // longest wait for input while nothing moves
  // Above 0: every frame advances the game by this much instead of the time
  // that passed (offscreen runs that must repeat exactly).
  double fixedStepSeconds = 0;
  std::filesystem::path font = DefaultFontFile();
  std::filesystem::path boldFont;  // empty: the regular font made bold (TTF_SetFontStyle)
  std::size_t fontFaces = 3;       // faces kept open (see SdlTextConfig)
  bool audio = true;
  std::size_t textureCacheBytes = 96u << 20;
  // Where rasters of vector pictures are kept between runs, and where the
  // measures and drawn lines of text are, through the storage the application
  // hands the platform (empty: nowhere; the game keeps them under the user's
  // cache folder).
  std::filesystem::path rasterCacheFolder;
  std::filesystem::path textCacheFolder;
};

// Events: the left mouse button is pointer 0, and so is the finger that touched
// first while no other was down; further fingers are ignored until it lifts (one
// finger plays the game). Positions are game-area pixels, origin bottom-left.
// Closing the window is Quit; minimising or hiding it, or the app going to the
// background, is Pause; coming back is Resume. Resize carries the
// new game-area size as its position.
//
// Pacing: while the engine says it is busy, frames follow vsync, or without
// vsync (software drawing, offscreen) are held to the display's refresh rate;
// otherwise the next frame waits for input up to idleWaitSeconds. A frame that
// draws what the window shows already is neither rasterised nor presented
// (see SdlRenderer), so an idle window costs little more than the wake-ups.
class SdlPlatform final : public Platform {
 public:
  // Opens the window; nothing (and the reason in `error`) when SDL cannot
  // start or another SdlPlatform is open. Only one may be open at a time.
  static std::unique_ptr<SdlPlatform> Create(const SdlConfig& config, std::string* error = nullptr);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void PollEvents(std::vector<PlatformEvent>& out) override;
  double FrameSeconds() override {
    return config_.fixedStepSeconds > 0 ? config_.fixedStepSeconds : frameSeconds_;
  }
  // The game area: the window, letterboxed to 9:16 when it is wider.
  ScreenSize Screen() const override;
  void Present() override;
  bool IsHeadless() const override { return false; }
  Renderer& GetRenderer() override { return *renderer_; }
  AudioDevice& GetAudio() override { return *audio_; }
  void SetBusy(bool busy) override { busy_ = busy; }
  UtcTime UtcNow() const override;
  std::chrono::minutes LocalOffset() const override { return system_.LocalOffset(); }
  SteadyTime SteadyNow() const override;
  // SDL's preferred locales ("zh_CN" and the like), best first.
  std::vector<std::string> PreferredLocales() const override;
  // SDL 2 does not know the safe area: whoever does (the browser's page, a
  // phone's shell) sets it here, in game-area pixels.
  SafeInsets SafeArea() const override { return safeArea_; }
  // The caches the config names are kept through `storage`.
  void UseStorage(std::shared_ptr<Storage> storage) override;
  void SetSafeArea(SafeInsets insets) { safeArea_ = insets; }
  // SDL 2 cannot vibrate a phone: a desktop window does nothing, and a host that can
  // (the browser's page) hands its own way here.
  void Vibrate(int milliseconds) override {
    if (vibrator_) vibrator_(milliseconds);
  }
  void SetVibrator(std::function<void(int)> vibrator) { vibrator_ = std::move(vibrator); }

  SdlRenderer& Sdl() { return *renderer_; }
  SdlAudio& Sound() { return *audio_; }
  // Whether sound plays through the mixer's device. It opens on a thread of its
  // own once the first frame is shown; WaitForAudio opens it now if need be
  // and waits for it.
  bool AudioOpen() const { return audioFinished_ && audioOpen_; }
  bool WaitForAudio();
  bool Busy() const { return busy_; }
  bool VsyncActive() const { return vsync_; }
  bool SoftwareRenderer() const { return software_; }
  const std::string& RendererName() const { return rendererName_; }
  double RefreshRate() const { return refreshHz_; }
  const sdl::PixelRect& GameArea() const { return renderer_->Area(); }

  // A position in window units (origin top-left) as a game-area position.
  Vec2 ToGame(float windowX, float windowY) const;
  // A game-area position in window units (origin top-left): where a touch or a
  // click must land to hit it.
  Vec2 ToWindow(Vec2 game) const;
  // Asks the window system for a new window size (a Resize event follows).
  void ResizeWindow(int width, int height);
  // Posts a left-button press or release at a window pixel (origin top-left),
  // as the window system would; it arrives with the next PollEvents.
  void PostMouseButton(int windowX, int windowY, bool down);
  // Posts a finger's touch at a fraction of the window (0..1, origin top-left), as a
  // touch screen would; it arrives with the next PollEvents.
  enum class FingerPhase { Down, Move, Up };
  void PostFinger(std::int64_t finger, float x, float y, FingerPhase phase);
  // Posts the window system's word that the window was hidden (a browser tab in the
  // background) or shown again.
  void PostShown(bool shown);
  // Posts the window system's word that the window was uncovered and must be
  // painted again; it arrives with the next PollEvents.
  void PostExposed();

 private:
  explicit SdlPlatform(const SdlConfig& config);
  bool Open(std::string* error);
  void Translate(const SDL_Event& e, std::vector<PlatformEvent>& out);
  int FingerIndex(std::int64_t finger, bool press);
  void SyncWindowSize();
  void StartAudio();
  void FinishAudio();  // hands the opened mixer (or the failure) to the sound

  SdlConfig config_;
  SystemClock system_;
  UtcTime steppedNow_;        // the clock of a fixed-step run
  SteadyTime steppedSteady_;  // its steady clock
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<SdlAudio> audio_;
  std::string rendererName_;
  bool initialised_ = false, mixerReady_ = false;
  // Written by the thread that opens sound, read once it is done.
  bool audioOpen_ = false;
  const sdl::LibraryFunctions* mixer_ = nullptr;
  std::string audioError_;
  std::thread opener_;
  std::atomic<bool> audioDone_{false};
  bool audioStarted_ = false, audioFinished_ = false;
  bool software_ = false, vsync_ = false;
  double refreshHz_ = 60;
  bool busy_ = true;
  bool paused_ = false;
  bool mouseDown_ = false;
  std::map<std::int64_t, int> fingers_;  // SDL finger id -> pointer index
  double frameSeconds_ = 1.0 / 60.0;
  SafeInsets safeArea_;
  std::function<void(int)> vibrator_;
  std::chrono::steady_clock::time_point lastPoll_{}, nextPresent_{};
  bool firstPoll_ = true;
};

}  // namespace engine
