// The test and CI backend: no window, a virtual clock, injected input.
#pragma once

#include <chrono>
#include <deque>
#include <vector>

#include "engine/Audio.hpp"
#include "engine/Platform.hpp"

namespace engine {

class HeadlessPlatform final : public Platform {
 public:
  // The virtual clock starts at `start` (UTC) with the given local offset.
  explicit HeadlessPlatform(UtcTime start = DefaultStart(),
                            std::chrono::minutes localOffset = std::chrono::minutes(0));
  static UtcTime DefaultStart();  // 2026-01-01 00:00 UTC

  // Frames last exactly this long; the clocks advance by it each frame.
  void FrameLength(double seconds) { frameSeconds_ = seconds; }
  double FrameLength() const { return frameSeconds_; }
  // Jumps the wall clock (a device clock set forward or back); frames are unaffected.
  void AdvanceClock(Ticks by) { jumps_ += by; }
  void SetClock(UtcTime t) { jumps_ += t - UtcNow(); }
  void SetLocalOffset(std::chrono::minutes offset) { offset_ = offset; }
  void SetScreen(ScreenSize size) {
    screen_ = size;
    renderer_.Resize({static_cast<float>(size.width), static_cast<float>(size.height)});
  }
  RecordingRenderer& Recorder() { return renderer_; }
  // Plays nothing; sounds last their clip's length in virtual time (the
  // frames run, not the wall clock's jumps).
  TimedAudio& Audio() { return audio_; }

  // Queues an event delivered at the start of the next frame.
  void Inject(PlatformEvent event) { queued_.push_back(event); }
  std::int64_t FramesRun() const { return frames_; }

  void PollEvents(std::vector<PlatformEvent>& out) override;
  double FrameSeconds() override { return frameSeconds_; }
  ScreenSize Screen() const override { return screen_; }
  std::vector<std::string> PreferredLocales() const override { return locales_; }
  void SetPreferredLocales(std::vector<std::string> locales) { locales_ = std::move(locales); }
  SafeInsets SafeArea() const override { return safeArea_; }
  void SetSafeArea(SafeInsets insets) { safeArea_ = insets; }
  UtcTime UtcNow() const override;
  // The frames run, untouched by the wall clock's jumps.
  SteadyTime SteadyNow() const override;
  std::chrono::minutes LocalOffset() const override { return offset_; }
  bool IsHeadless() const override { return true; }
  Renderer& GetRenderer() override { return renderer_; }
  AudioDevice& GetAudio() override { return audio_; }
  // Vibrates nothing: each call's length is kept, oldest first.
  void Vibrate(int milliseconds) override { vibrations_.push_back(milliseconds); }
  const std::vector<int>& Vibrations() const { return vibrations_; }

 private:
  UtcTime start_;
  Ticks jumps_{0};
  double elapsed_ = 0;  // seconds of frames run
  std::chrono::minutes offset_;
  double frameSeconds_ = 1.0 / 60.0;
  ScreenSize screen_{1080, 1920};
  std::vector<std::string> locales_;
  SafeInsets safeArea_;
  std::deque<PlatformEvent> queued_;
  std::vector<int> vibrations_;
  std::int64_t frames_ = 0;
  RecordingRenderer renderer_{{1080, 1920}};
  TimedAudio audio_{[this] { return elapsed_; }};
};

}  // namespace engine
