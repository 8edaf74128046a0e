/*
 * Drives a game frame by frame: each frame gathers events, advances the clock, runs the systems,
 * scene, loads and routines in a fixed order, then draws and presents. The events and time values
 * settled at the start of a frame are what its later steps work from. Applications can nest: each
 * remembers the one that was current before it and puts it back when destroyed, so they must be
 * destroyed in reverse order of creation.
 */
#include "engine/Application.hpp"

#include <algorithm>

#include "engine/Log.hpp"

namespace engine {

namespace {
Application* g_current = nullptr;
std::uint64_t g_made = 0;  // applications made so far
}  // namespace

double Clock::UtcMilliseconds() const {
  // Dividing by 10,000 means ticks of 100 ns; the fraction is kept, so 25,000 ticks give 2.5 ms.
  return static_cast<double>(UtcNow().time_since_epoch().count()) / 10'000.0;
}

Application::Application(std::unique_ptr<Platform> platform, AppConfig config,
                         std::unique_ptr<Storage> storage)
    : platform_(std::move(platform)),
      storage_(storage ? std::move(storage) : MakePosixStorage()),
      config_(std::move(config)),
      random_(config_.seed) {
  platform_->UseStorage(storage_);
  id_ = ++g_made;
  previous_ = g_current;
  // Set before the scene and resources are built, so Current() already answers while they are
  // constructed.
  g_current = this;
  scene_ = std::make_unique<Scene>();
  resources_ = std::make_unique<ResourceStore>(config_.assets);
  if (!config_.dataDir.empty()) {
    std::string error;
    if (!storage_->MakeFolder(config_.dataDir.string(), &error))
      log::Error("Cannot create the data directory " + config_.dataDir.string() + ": " + error);
    else
      log::OpenFile(config_.dataDir / "parvelo.log");
  }
}

Application::~Application() {
  // Runs while this is still the current application and the log is open, so quit callbacks can
  // use both.
  Shutdown();
  if (!config_.dataDir.empty()) log::CloseFile();
  g_current = previous_;
}

Application& Application::Current() {
  ENGINE_ASSERT(g_current != nullptr, "no application is running");
  return *g_current;
}

bool Application::HasCurrent() {
  return g_current != nullptr;
}

void Application::AddSystem(std::shared_ptr<FrameSystem> system) {
  systems_.push_back(std::move(system));
}

void Application::SetPaused(bool paused) {
  if (paused == paused_) return;
  // Stored before the broadcast, so a callback that sets the same state again returns early
  // instead of recursing.
  paused_ = paused;
  scene_->BroadcastPause(paused);
}

void Application::Quit() {
  quit_ = true;
}

// A quit raised during a frame does not cut it short: the frame is still drawn and presented, and
// then false is returned.
bool Application::Frame() {
  if (quit_) return false;
  // 1. Platform events.
  events_.clear();
  platform_->PollEvents(events_);
  events_.insert(events_.end(), injected_.begin(), injected_.end());
  injected_.clear();
  for (auto& e : events_) {
    if (e.type == PlatformEvent::Type::Quit) quit_ = true;
    if (e.type == PlatformEvent::Type::Pause) SetPaused(true);
    if (e.type == PlatformEvent::Type::Resume) SetPaused(false);
    if (e.type == PlatformEvent::Type::PointerDown &&
        std::find(pointersDown_.begin(), pointersDown_.end(), e.pointer) == pointersDown_.end())
      pointersDown_.push_back(e.pointer);
    if (e.type == PlatformEvent::Type::PointerUp) std::erase(pointersDown_, e.pointer);
    // Forgets held pointers, so a release that never arrives after a pause cannot keep the
    // application busy.
    if (e.type == PlatformEvent::Type::Pause) pointersDown_.clear();
  }
  input_.NewFrame(events_);
  double raw = platform_->FrameSeconds();
  // With maxDelta 0.1 and timeScale 0.5, a raw 0.25 s gives unscaledDelta 0.1 and delta 0.05; a
  // negative reading counts as 0.
  float unscaled = static_cast<float>(std::clamp(raw, 0.0, static_cast<double>(time_.maxDelta)));
  time_.frame += 1;
  time_.unscaledDelta = unscaled;
  time_.delta = unscaled * time_.timeScale;
  time_.unscaledTime += unscaled;
  time_.time += time_.delta;

  // Each step walks the systems by index: a callback may add one (the first
  // tween, the first animator), which then joins in the same step.
  auto eachSystem = [this](const char* what, auto&& call) {
    for (std::size_t i = 0; i < systems_.size(); ++i) {
      // The copy keeps the system alive and reachable even if the callback grows the vector and
      // its storage moves.
      std::shared_ptr<FrameSystem> s = systems_[i];
      GuardedCall(what, [&] { call(*s); });
    }
  };
  // 2. UI pointer dispatch.
  eachSystem("pointer dispatch", [&](FrameSystem& s) { s.PointerEvents(events_); });
  // 3. Start for new components, 4. updates in scene order.
  scene_->RunStarts();
  scene_->RunUpdates();
  // 5. Finished asynchronous loads, then routines.
  resources_->CompleteAsync(time_.frame);
  routines_.Step(time_.frame);
  // 6. Tweens, 7. animators.
  eachSystem("tweens", [&](FrameSystem& s) { s.Tweens(time_); });
  eachSystem("animation", [&](FrameSystem& s) { s.Animation(time_); });
  // 8. Deferred destruction.
  scene_->ApplyDestruction();
  eachSystem("frame end", [](FrameSystem& s) { s.FrameEnd(); });
  // 9. Draw, 10. present.
  Renderer& renderer = platform_->GetRenderer();
  if (renderer.WantsFrames()) {
    renderer.BeginFrame(clearColor_);
    // Phases are the outer loop, so every system finishes one layer before the next is drawn over
    // it.
    for (DrawPhase phase : {DrawPhase::BackCanvases, DrawPhase::World, DrawPhase::FrontCanvases,
                            DrawPhase::OverCanvases})
      eachSystem("draw", [&](FrameSystem& s) { s.Draw(renderer, phase); });
    renderer.EndFrame();
  }
  // Full-rate frames while anything moves; otherwise the backend may wait for input.
  busy_ = keepBusy_ || !pointersDown_.empty() ||
          std::any_of(systems_.begin(), systems_.end(), [](auto& s) { return s->Busy(); });
  // A request to stay busy lasts one frame and must be made again for the next.
  keepBusy_ = false;
  platform_->SetBusy(busy_);
  platform_->Present();
  return !quit_;
}

// A limit of zero or less is ignored. Both count from the call: starting at frame 100, frames = 3
// stops at 103. Seconds are scaled game time, and the 1e-9 keeps rounding in the summed deltas
// from costing an extra frame.
void Application::Run(std::int64_t frames, double seconds) {
  std::int64_t start = time_.frame;
  double startTime = time_.time;
  while (!quit_) {
    if (frames > 0 && time_.frame - start >= frames) break;
    if (seconds > 0 && time_.time - startTime >= seconds - 1e-9) break;
    if (!Frame()) break;
  }
}

void Application::Shutdown() {
  if (shutDown_) return;
  // Set first, so a quit callback that calls back in, or the destructor later, does nothing.
  shutDown_ = true;
  if (scene_) {
    scene_->BroadcastQuit();
    routines_.Clear();
    scene_->Shutdown();
  }
  systems_.clear();
}

bool Application::DrawsFrames() const {
  return platform_->GetRenderer().WantsFrames();
}

}  // namespace engine
