/*
 * Derives both clocks from one count of simulated seconds, which only PollEvents advances; the
 * wall clock adds the start time and any jumps.
 */
#include "HeadlessPlatform.hpp"

#include <cmath>

namespace engine {

HeadlessPlatform::HeadlessPlatform(UtcTime start, std::chrono::minutes localOffset)
    : start_(start), offset_(localOffset) {}

UtcTime HeadlessPlatform::DefaultStart() {
  using namespace std::chrono;
  return time_point_cast<Ticks>(sys_days{year{2026} / January / 1});
}

UtcTime HeadlessPlatform::UtcNow() const {
  return start_ + jumps_ + Ticks(static_cast<std::int64_t>(std::llround(elapsed_ * 1e7)));
}

SteadyTime HeadlessPlatform::SteadyNow() const {
  // Rounded from the running total, so sixty frames of 1/60 s give 10,000,000 ticks.
  return SteadyTime{} + Ticks(static_cast<std::int64_t>(std::llround(elapsed_ * 1e7)));
}

void HeadlessPlatform::PollEvents(std::vector<PlatformEvent>& out) {
  // Each frame lasts exactly one frame length of virtual time.
  if (frames_ > 0) elapsed_ += frameSeconds_;
  // Counted after the test, so the first poll leaves elapsed_ at 0.
  ++frames_;
  while (!queued_.empty()) {
    out.push_back(queued_.front());
    queued_.pop_front();
  }
}

}  // namespace engine
