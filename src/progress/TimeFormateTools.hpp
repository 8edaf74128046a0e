// Time texts of the timed reward: "1:02:05" (hours), "75:00" (minutes) or "90" (seconds).
#pragma once

#include <cstdint>
#include <string>

#include "framework/SingletonBase.hpp"
#include "framework/Timer.hpp"

namespace net::quillfen {

class TimeFormateTools : public SingletonBase<TimeFormateTools> {
 public:
  // `time` in `timeUnit`. maxIndex 3: hours:minutes:seconds; 2: minutes:seconds
  // (minutes not reduced to an hour); 1: whole seconds; anything else: "".
  std::string FormateTime(double time, TimeUnit timeUnit, std::int32_t maxIndex);

 protected:
  void Init() override { builder.reserve(16); }

 private:
  friend class SingletonBase<TimeFormateTools>;
  TimeFormateTools() = default;

  std::string builder;  // reused for every text
};

}  // namespace net::quillfen
