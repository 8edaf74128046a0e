#include "framework/CountdownTools.hpp"

#include "engine/Application.hpp"
#include "framework/MonoTools.hpp"

namespace net::quillfen {

namespace {
// Sums of float frame times drift by a few ulps: after sixty frames of 1/60 s, one
// second minus the frame times is still a hair above zero. A remainder below a tenth
// of a millisecond counts as run out, so a 1 s step at 60 frames a second reports
// after exactly sixty frames.
constexpr float kRunOut = 1e-4f;
}  // namespace

void CountdownTools::StartCountdown(float time, TimeUnit timeUnit, std::function<void(float)> step,
                                    std::function<void()> finish, float delay) {
  // UnSet keeps the previous remaining time.
  if (timeUnit != TimeUnit::UnSet)
    finishTime = static_cast<float>(ToMilliseconds(time, timeUnit) / 1000);
  stepCallback = std::move(step);
  finishCallback = std::move(finish);
  stepDelay = delay;
  currentStepDelay = delay;
  MonoTools::Instance().AddUpdateEventListener(Listener(this, &CountdownTools::Step));
}

void CountdownTools::RemoveCountdown() {
  stepCallback = nullptr;
  finishCallback = nullptr;
  MonoTools::Instance().RemoveUpdateEventListener(Listener(this, &CountdownTools::Step));
}

void CountdownTools::Step() {
  if (finishTime <= kRunOut) {
    auto finish = std::move(finishCallback);
    RemoveCountdown();
    if (finish) finish();
    return;
  }
  const float d = engine::Time().delta;
  if (currentStepDelay <= kRunOut) {
    currentStepDelay = stepDelay;
    if (stepCallback) stepCallback(finishTime);
  } else {
    currentStepDelay -= d;
  }
  finishTime -= d;
}

}  // namespace net::quillfen
