/*
 * Reads the platform's wall and steady clocks in engine ticks, and the local offset from UTC in
 * minutes, which is zero if the local time can't be had.
 */
#include <ctime>

#include "engine/Time.hpp"

namespace engine {

UtcTime SystemClock::UtcNow() const {
  return std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now());
}

std::chrono::minutes SystemClock::LocalOffset() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return std::chrono::minutes(0);
  // The platform gives seconds east of UTC: 19800 becomes 330.
  return std::chrono::minutes(local.tm_gmtoff / 60);
}

SteadyTime SystemClock::SteadyNow() const {
  return std::chrono::time_point_cast<Ticks>(std::chrono::steady_clock::now());
}

}  // namespace engine
