// Frame time, time scale and the clocks.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// 100-nanosecond ticks, the finest unit the save files store.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// A point on the UTC wall clock.
using UtcTime = std::chrono::time_point<std::chrono::system_clock, Ticks>;
// A point on a clock that only runs forward, whatever the device's clock is set to. Only
// differences between two readings mean anything.
using SteadyTime = std::chrono::time_point<std::chrono::steady_clock, Ticks>;

struct FrameTime {
  float delta = 0;          // scaled, clamped duration of the last frame (seconds)
  float unscaledDelta = 0;  // clamped, unscaled
  double time = 0;          // scaled game time since start
  double unscaledTime = 0;  // unscaled time since start
  float timeScale = 1;      // 0 pauses everything that follows game time
  std::int64_t frame = 0;   // number of the frame being run, from 1
  float maxDelta = 0.1f;    // clamp for one frame's duration
};

// The backend's clocks. The wall clock (UTC and the local offset) dates what is dated:
// saves, the timed reward. Durations (timers, waits) are measured on the steady clock,
// which a device clock set back or forward leaves alone.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime UtcNow() const = 0;
  virtual std::chrono::minutes LocalOffset() const = 0;
  virtual SteadyTime SteadyNow() const = 0;
  // Milliseconds since 1970-01-01 00:00 UTC, fractional.
  double UtcMilliseconds() const;
};

// The machine's own clocks (the system clock, its time zone, a steady clock).
class SystemClock final : public Clock {
 public:
  UtcTime UtcNow() const override;
  std::chrono::minutes LocalOffset() const override;
  SteadyTime SteadyNow() const override;
};

}  // namespace engine
