// The game's task timer: a scene-component singleton that drives one Timer every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/SingletonBase.hpp"
#include "framework/Timer.hpp"

namespace net::quillfen {

class TimerTools : public ComponentSingletonBase<TimerTools> {
 public:
  // Created by Init; a TimerTools that was not registered as the instance has none.
  std::unique_ptr<Timer> timer;

  std::int32_t AddTimeTask(std::function<void()> callBack, float delay,
                           TimeUnit timeUnit = TimeUnit::MilliSecond, std::int32_t count = 1);
  bool RemoveTimeTask(std::int32_t pid);
  bool ReplaceTimeTask(std::int32_t pid, std::function<void()> callBack, float delay = -1,
                       TimeUnit timeUnit = TimeUnit::MilliSecond, std::int32_t count = -1);
  std::int32_t AddFrameTask(std::function<void()> callBack, std::int32_t delay,
                            std::int32_t count = 1);
  bool RemoveFrameTask(std::int32_t pid);
  bool ReplaceFrameTask(std::int32_t pid, std::function<void()> callBack, std::int32_t delay = -1,
                        std::int32_t count = -1);

 protected:
  void Init() override;
  void OnUpdate() override;

 private:
  Timer& Driven();
};

}  // namespace net::quillfen
