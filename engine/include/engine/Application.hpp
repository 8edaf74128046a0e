// The application: owns the platform, the scene, the resources and runs frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Input.hpp"
#include "engine/Platform.hpp"
#include "engine/Random.hpp"
#include "engine/Resources.hpp"
#include "engine/Routine.hpp"
#include "engine/Scene.hpp"
#include "engine/Storage.hpp"
#include "engine/Time.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

struct AppConfig {
  std::filesystem::path assets = "assets";
  std::filesystem::path dataDir;  // empty: no log file, no saves
  // Read-only files shipped with the game and opened by file path (asset
  // bundles); empty: the folder "StreamingAssets" of the resource root.
  std::filesystem::path streamingAssets;
  std::uint64_t seed = 1;
};

// Drawing happens in four layers: canvases sorted before the world, the
// world, canvases sorted after it, and the world's pictures marked to be drawn
// over every canvas (a parcel in the player's hand over the HUD).
enum class DrawPhase { BackCanvases, World, FrontCanvases, OverCanvases };

// A frame step contributed by an engine system (UI pointer dispatch, tweens,
// animators, drawing). Systems run at fixed places of the frame.
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  virtual void PointerEvents(const std::vector<PlatformEvent>& /*events*/) {}
  virtual void Tweens(const FrameTime& /*time*/) {}
  virtual void Animation(const FrameTime& /*time*/) {}
  virtual void Draw(Renderer& /*renderer*/, DrawPhase /*phase*/) {}
  // After the frame's deferred destruction, before drawing: the frame's changes are
  // all made, and what is read now is what the next frame starts from.
  virtual void FrameEnd() {}
  // True while the system has something moving (a tween, a playing clip): the
  // backend then shows frames at full rate instead of waiting for input.
  virtual bool Busy() const { return false; }
};

class Application {
 public:
  // Without a storage, files are kept on the POSIX file system. The platform is
  // handed the storage too (Platform::UseStorage).
  Application(std::unique_ptr<Platform> platform, AppConfig config = {},
              std::unique_ptr<Storage> storage = nullptr);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The running application (the one constructed last and not yet destroyed).
  static Application& Current();
  static bool HasCurrent();

  // A number no other application of this process has had: a service that
  // outlives one application tells the running one from an earlier one by it.
  std::uint64_t Id() const { return id_; }

  Platform& GetPlatform() { return *platform_; }
  // Where the saves and other files of the data directory are read and written.
  Storage& GetStorage() { return *storage_; }
  // False when nobody sees the frames (a headless run that keeps no record): what
  // only changes the picture may then be left undone.
  bool DrawsFrames() const;
  Scene& GetScene() { return *scene_; }
  // The touches and mouse buttons of the current frame (Input reads this one).
  const InputState& GetInput() const { return input_; }
  ResourceStore& Resources() { return *resources_; }
  engine::Random& Random() { return random_; }
  RoutineRunner& Routines() { return routines_; }
  const FrameTime& Time() const { return time_; }
  void TimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
  float TimeScale() const { return time_.timeScale; }
  void MaxDelta(float seconds) { time_.maxDelta = seconds; }
  const AppConfig& Config() const { return config_; }
  const std::filesystem::path& DataDir() const { return config_.dataDir; }
  std::filesystem::path StreamingAssetsDir() const {
    return config_.streamingAssets.empty() ? config_.assets / "StreamingAssets"
                                           : config_.streamingAssets;
  }

  void AddSystem(std::shared_ptr<FrameSystem> system);
  // Colour the frame is cleared to (the letterbox bars too).
  void ClearColor(Color c) { clearColor_ = c; }
  template <class T>
  T* FindSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  // Adds an event to the next frame, after the platform's own (scripted input).
  void InjectEvent(const PlatformEvent& event) { injected_.push_back(event); }
  // Events of the current frame, as the platform reported them.
  const std::vector<PlatformEvent>& FrameEvents() const { return events_; }

  // Runs one whole frame. Returns false once the application should stop.
  bool Frame();
  // Runs frames until quit, `frames` frames, or `seconds` of game time
  // (whichever comes first; 0 means no limit).
  void Run(std::int64_t frames = 0, double seconds = 0);
  void Quit();
  bool QuitRequested() const { return quit_; }
  bool Paused() const { return paused_; }
  // Asks for full-rate frames at the end of this frame even if no system is
  // busy (something moves without a tween). Call it every frame it is needed.
  void KeepBusy() { keepBusy_ = true; }
  // Whether the frame just run asked the backend for full-rate frames: a system
  // was busy, a pointer is held down, or KeepBusy was called.
  bool Busy() const { return busy_; }
  // Same as the platform reporting that the app went to the background / came back.
  void SetPaused(bool paused);

 private:
  void Shutdown();

  std::unique_ptr<Platform> platform_;
  std::shared_ptr<Storage> storage_;  // shared with the platform's caches
  AppConfig config_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<ResourceStore> resources_;
  engine::Random random_;
  RoutineRunner routines_;
  FrameTime time_;
  InputState input_;
  std::vector<std::shared_ptr<FrameSystem>> systems_;
  std::vector<PlatformEvent> events_;
  std::vector<PlatformEvent> injected_;
  Application* previous_ = nullptr;
  std::uint64_t id_ = 0;
  Color clearColor_{0.12f, 0.13f, 0.16f, 1};
  bool quit_ = false;
  bool paused_ = false;
  bool shutDown_ = false;
  bool keepBusy_ = false;
  bool busy_ = true;
  std::vector<int> pointersDown_;
};

// Short forms for game code.
inline const FrameTime& Time() {
  return Application::Current().Time();
}
inline engine::Random& Rng() {
  return Application::Current().Random();
}
inline ResourceStore& Resources() {
  return Application::Current().Resources();
}

}  // namespace engine
