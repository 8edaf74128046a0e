/*
 * Forwards the game's task calls to one Timer, which Init creates when the component is registered
 * as the singleton and OnUpdate advances once per frame. The forwarding calls reach it through
 * Driven, which asserts that the timer exists.
 */
#include "framework/TimerTools.hpp"

#include "engine/Log.hpp"

namespace net::quillfen {

void TimerTools::Init() {
  timer = std::make_unique<Timer>();
  timer->SetLog([](std::string_view message) { engine::log::Info(message); });
}

void TimerTools::OnUpdate() {
  // A second TimerTools stays without a timer, because the base wake step returns before Init when
  // an instance is alive; its updates do nothing.
  if (timer) timer->Update();
}

Timer& TimerTools::Driven() {
  ENGINE_ASSERT(timer != nullptr, "TimerTools: this component is not the registered instance");
  return *timer;
}

std::int32_t TimerTools::AddTimeTask(std::function<void()> callBack, float delay, TimeUnit timeUnit,
                                     std::int32_t count) {
  // The delay widens to double here and Timer converts the unit, so 1.5 with Second becomes 1500
  // milliseconds.
  return Driven().AddTimeTask(std::move(callBack), delay, timeUnit, count);
}

bool TimerTools::RemoveTimeTask(std::int32_t pid) {
  return Driven().RemoveTimeTask(pid);
}

bool TimerTools::ReplaceTimeTask(std::int32_t pid, std::function<void()> callBack, float delay,
                                 TimeUnit timeUnit, std::int32_t count) {
  // A negative delay passes through unchanged, and Timer tests its sign before converting it.
  return Driven().ReplaceTimeTask(pid, std::move(callBack), delay, timeUnit, count);
}

std::int32_t TimerTools::AddFrameTask(std::function<void()> callBack, std::int32_t delay,
                                      std::int32_t count) {
  return Driven().AddFrameTask(std::move(callBack), delay, count);
}

bool TimerTools::RemoveFrameTask(std::int32_t pid) {
  return Driven().RemoveFrameTask(pid);
}

bool TimerTools::ReplaceFrameTask(std::int32_t pid, std::function<void()> callBack,
                                  std::int32_t delay, std::int32_t count) {
  return Driven().ReplaceFrameTask(pid, std::move(callBack), delay, count);
}

}  // namespace net::quillfen
