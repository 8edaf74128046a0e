// Frame time, time scale and the clocks.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// 100-nanosecond ticks, the finest unit the save files store.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// A point on the UTC wall clock.
using UtcTime = std::chrono::time_point<std::chrono::system_clock, Ticks>;

struct FrameTime {
  float delta = 0;          // scaled, clamped duration of the last frame (seconds)
  float unscaledDelta = 0;  // clamped, unscaled
  double time = 0;          // scaled game time since start
  double unscaledTime = 0;  // unscaled time since start
  float timeScale = 1;      // 0 pauses everything that follows game time
  std::int64_t frame = 0;   // number of the frame being run, from 1
  float maxDelta = 0.1f;    // clamp for one frame's duration
};

// The backend's clocks: UTC wall clock and the local offset from UTC.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime UtcNow() const = 0;
  virtual std::chrono::minutes LocalOffset() const = 0;
  // Milliseconds since 1970-01-01 00:00 UTC, fractional.
  double UtcMilliseconds() const;
};

}  // namespace engine
