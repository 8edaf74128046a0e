// The task timer: callbacks run later, once or repeatedly, after a delay in
// milliseconds or in frames. Every task has a pid, by which it can be removed or changed.
//
// A Timer stands alone: it reads its clock through a function (by default the engine's
// steady clock) and does its work in Update, which someone calls once per frame
// (TimerTools does for the game).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/Time.hpp"

namespace net::quillfen {

enum class TimeUnit : std::int32_t {
  MilliSecond = 0,
  Second = 1,
  Minute = 2,
  Hour = 3,
  Day = 4,
  UnSet = 5,
};

// Milliseconds in `time` of the given unit (MilliSecond and UnSet are milliseconds).
double ToMilliseconds(double time, TimeUnit unit);

struct TimeTask {
  TimeTask(std::int32_t pid, std::function<void()> callBack, double taskTime, double delay,
           std::int32_t count)
      : pid(pid), taskTime(taskTime), callBack(std::move(callBack)), count(count), delay(delay) {}

  std::int32_t pid;
  double taskTime;  // next due moment, milliseconds since the timer first read its clock
  std::function<void()> callBack;
  // Runs still due: 1 is the last run, 2 or more counts down, 0 or less repeats until removed.
  std::int32_t count;
  double delay;  // interval, milliseconds
};

struct FrameTask {
  FrameTask(std::int32_t pid, std::function<void()> callBack, std::int32_t taskTime,
            std::int32_t delay, std::int32_t count)
      : pid(pid), taskTime(taskTime), callBack(std::move(callBack)), count(count), delay(delay) {}

  std::int32_t pid;
  std::int32_t taskTime;  // frame number at which the task is next due
  std::function<void()> callBack;
  std::int32_t count;
  std::int32_t delay;  // interval, frames
};

class Timer {
 public:
  // The steady clock the timer reads: delays are durations, which a device clock set
  // back or forward must not stretch or cut.
  using Clock = std::function<engine::SteadyTime()>;
  // The engine's steady clock (the platform's: virtual on the headless platform).
  static engine::SteadyTime EngineClock();

  explicit Timer(Clock clock = &Timer::EngineClock);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  std::int32_t AddTimeTask(std::function<void()> callBack, double delay,
                           TimeUnit timeUnit = TimeUnit::MilliSecond, std::int32_t count = 1);
  bool RemoveTimeTask(std::int32_t pid);
  // A negative delay or count, or an empty callBack, leaves that part as it was. A new
  // delay also makes the task due that long from now. True when a task holds the pid.
  bool ReplaceTimeTask(std::int32_t pid, std::function<void()> callBack, double delay = -1,
                       TimeUnit timeUnit = TimeUnit::MilliSecond, std::int32_t count = -1);

  std::int32_t AddFrameTask(std::function<void()> callBack, std::int32_t delay,
                            std::int32_t count = 1);
  bool RemoveFrameTask(std::int32_t pid);
  bool ReplaceFrameTask(std::int32_t pid, std::function<void()> callBack, std::int32_t delay = -1,
                        std::int32_t count = -1);

  // One time pass, then one frame pass. Ignored when called from a task's callback.
  void Update();
  // Stored for whoever wants to trace the timer; the timer itself writes nothing.
  void SetLog(std::function<void(std::string_view)> log) { taskLog = std::move(log); }

  // Inspection, for tests and tools. The main lists may hold tasks removed during the
  // pass that is running (their pid reads kRemovedPid) until that pass ends.
  const std::vector<TimeTask>& TimeTasks() const { return taskTimerList; }
  const std::vector<TimeTask>& PendingTimeTasks() const { return tmpTimerList; }
  const std::vector<FrameTask>& FrameTasks() const { return taskFrameList; }
  const std::vector<FrameTask>& PendingFrameTasks() const { return tmpFrameList; }
  const std::vector<std::int32_t>& UsedPids() const { return usedPids; }
  const std::vector<std::int32_t>& ReUsedPids() const { return reUsedPids; }
  std::int32_t LastPid() const { return pid; }
  std::int32_t FrameCounter() const { return frameCounter; }
  // Test hook: the pid counter's value, as if that pid had just been issued.
  void SetLastPidForTesting(std::int32_t value) { pid = value; }

  // Never issued; marks a task removed while a pass walks its list.
  static constexpr std::int32_t kRemovedPid = -1;

 private:
  void CheckTimeTask();
  void CheckFrameTask();
  std::int32_t GetPid();
  void RecyclePid();
  double GetUTCMilliSeconds() const;

  template <class Task, class Now, class Due>
  void CheckTasks(std::vector<Task>& pending, std::vector<Task>& active, Now now, Due due,
                  bool& walking);
  template <class Task>
  bool RemoveTask(std::vector<Task>& active, std::vector<Task>& pending, bool walking,
                  std::int32_t pid);
  void ReleasePid(std::int32_t pid);
  template <class Task>
  static Task* FindTask(std::vector<Task>& pending, std::vector<Task>& active, std::int32_t pid);

  static std::mutex obj;  // guards pid allocation, shared by every timer

  Clock clock;
  std::function<void(std::string_view)> taskLog;
  std::int32_t pid = 0;
  mutable std::optional<engine::SteadyTime> origin;  // the first reading of the clock
  std::vector<TimeTask> taskTimerList;
  std::vector<TimeTask> tmpTimerList;
  std::vector<FrameTask> taskFrameList;
  std::vector<FrameTask> tmpFrameList;
  std::vector<std::int32_t> usedPids;
  std::vector<std::int32_t> reUsedPids;
  std::int32_t frameCounter = 0;
  bool walkingTimeTasks = false;
  bool walkingFrameTasks = false;
};

}  // namespace net::quillfen
