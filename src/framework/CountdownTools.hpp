// A single countdown on the per-frame hook: reports the remaining time at a fixed step
// and calls back when the time is up. Times are seconds.
#pragma once

#include <functional>

#include "framework/SingletonBase.hpp"
#include "framework/Timer.hpp"

namespace net::quillfen {

class CountdownTools : public SingletonBase<CountdownTools> {
 public:
  float finishTime = 0;        // time still to run
  float stepDelay = 0;         // interval between step reports
  float currentStepDelay = 0;  // time left until the next step report
  std::function<void(float)> stepCallback;
  std::function<void()> finishCallback;

  // With TimeUnit::UnSet the previous remaining time is kept. Starting again while a
  // countdown runs registers the per-frame step once more (it then advances twice a frame).
  void StartCountdown(float time, TimeUnit timeUnit = TimeUnit::Second,
                      std::function<void(float)> stepCallback = {},
                      std::function<void()> finishCallback = {}, float stepDelay = 1.0f);
  // Stops silently: neither callback runs again.
  void RemoveCountdown();

 private:
  void Step();
};

}  // namespace net::quillfen
