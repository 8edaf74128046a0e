#include "framework/Timer.hpp"

#include <algorithm>
#include <limits>

#include "engine/Application.hpp"

namespace net::quillfen {

std::mutex Timer::obj;

double ToMilliseconds(double time, TimeUnit unit) {
  switch (unit) {
    case TimeUnit::Second:
      return time * 1000;
    case TimeUnit::Minute:
      return time * 1000 * 60;
    case TimeUnit::Hour:
      return time * 1000 * 60 * 60;
    case TimeUnit::Day:
      return time * 1000 * 60 * 60 * 24;
    case TimeUnit::MilliSecond:
    case TimeUnit::UnSet:
      break;
  }
  return time;
}

engine::SteadyTime Timer::EngineClock() {
  return engine::Application::Current().GetPlatform().SteadyNow();
}

Timer::Timer(Clock clock) : clock(std::move(clock)) {}

double Timer::GetUTCMilliSeconds() const {
  // Counted from the first reading: milliseconds since 1970 are too large for a double
  // to keep every clock tick, and due moments then fell on one frame or the next
  // depending on the date.
  engine::SteadyTime now = clock();
  if (!origin) origin = now;
  return std::chrono::duration<double, std::milli>(now - *origin).count();
}

std::int32_t Timer::GetPid() {
  std::lock_guard lock(obj);
  do {
    pid += 1;
    if (pid == std::numeric_limits<std::int32_t>::max()) pid = 0;
  } while (std::find(usedPids.begin(), usedPids.end(), pid) != usedPids.end());
  return pid;
}

void Timer::ReleasePid(std::int32_t released) {
  auto it = std::find(usedPids.begin(), usedPids.end(), released);
  if (it != usedPids.end()) usedPids.erase(it);
}

void Timer::RecyclePid() {
  for (std::int32_t finished : reUsedPids) ReleasePid(finished);
  // Forgotten once recycled: a pid issued again after the counter wraps must stay reserved.
  reUsedPids.clear();
}

// ---- adding, removing, replacing ----

std::int32_t Timer::AddTimeTask(std::function<void()> callBack, double delay, TimeUnit timeUnit,
                                std::int32_t count) {
  double d = ToMilliseconds(delay, timeUnit);
  std::int32_t id = GetPid();
  usedPids.push_back(id);
  tmpTimerList.emplace_back(id, std::move(callBack), GetUTCMilliSeconds() + d, d, count);
  return id;
}

std::int32_t Timer::AddFrameTask(std::function<void()> callBack, std::int32_t delay,
                                 std::int32_t count) {
  std::int32_t id = GetPid();
  usedPids.push_back(id);
  tmpFrameList.emplace_back(id, std::move(callBack), frameCounter + delay, delay, count);
  return id;
}

template <class Task>
bool Timer::RemoveTask(std::vector<Task>& active, std::vector<Task>& pending, bool walking,
                       std::int32_t id) {
  if (id < 0) return false;
  auto holds = [id](const Task& t) { return t.pid == id; };
  bool removed = false;
  if (auto it = std::find_if(active.begin(), active.end(), holds); it != active.end()) {
    // The list being walked keeps its shape until the pass ends.
    if (walking)
      it->pid = kRemovedPid;
    else
      active.erase(it);
    ReleasePid(id);
    removed = true;
  }
  if (auto it = std::find_if(pending.begin(), pending.end(), holds); it != pending.end()) {
    pending.erase(it);
    ReleasePid(id);
    return true;
  }
  return removed;
}

bool Timer::RemoveTimeTask(std::int32_t id) {
  return RemoveTask(taskTimerList, tmpTimerList, walkingTimeTasks, id);
}

bool Timer::RemoveFrameTask(std::int32_t id) {
  return RemoveTask(taskFrameList, tmpFrameList, walkingFrameTasks, id);
}

template <class Task>
Task* Timer::FindTask(std::vector<Task>& pending, std::vector<Task>& active, std::int32_t id) {
  if (id < 0) return nullptr;
  auto holds = [id](const Task& t) { return t.pid == id; };
  if (auto it = std::find_if(pending.begin(), pending.end(), holds); it != pending.end())
    return &*it;
  if (auto it = std::find_if(active.begin(), active.end(), holds); it != active.end()) return &*it;
  return nullptr;
}

bool Timer::ReplaceTimeTask(std::int32_t id, std::function<void()> callBack, double delay,
                            TimeUnit timeUnit, std::int32_t count) {
  TimeTask* task = FindTask(tmpTimerList, taskTimerList, id);
  if (!task) return false;
  if (delay >= 0) {
    double d = ToMilliseconds(delay, timeUnit);
    task->delay = d;
    task->taskTime = GetUTCMilliSeconds() + d;
  }
  if (count >= 0) task->count = count;
  if (callBack) task->callBack = std::move(callBack);
  return true;
}

bool Timer::ReplaceFrameTask(std::int32_t id, std::function<void()> callBack, std::int32_t delay,
                             std::int32_t count) {
  FrameTask* task = FindTask(tmpFrameList, taskFrameList, id);
  if (!task) return false;
  if (delay >= 0) {
    task->delay = delay;
    task->taskTime = frameCounter + delay;
  }
  if (count >= 0) task->count = count;
  if (callBack) task->callBack = std::move(callBack);
  return true;
}

// ---- check passes ----

template <class Task, class Now, class Due>
void Timer::CheckTasks(std::vector<Task>& pending, std::vector<Task>& active, Now now, Due due,
                       bool& walking) {
  for (Task& t : pending) active.push_back(std::move(t));
  pending.clear();

  walking = true;
  // Nothing is inserted into or erased from `active` while it is walked: additions go
  // to `pending`, removals mark the task, so indices stay valid across callbacks.
  for (std::size_t i = 0; i < active.size(); ++i) {
    if (active[i].pid == kRemovedPid || !due(active[i], now())) continue;
    const std::int32_t id = active[i].pid;
    // The callable runs outside the task, so that the callback may replace or remove
    // its own task without destroying the callable that is running.
    std::function<void()> callBack = std::move(active[i].callBack);
    active[i].callBack = nullptr;
    if (callBack) {
      try {
        callBack();
      } catch (...) {
        // Dropped: the task keeps its schedule as if the callback had returned.
      }
    }
    Task& t = active[i];
    if (t.pid != id) continue;  // removed by its own callback
    if (!t.callBack) t.callBack = std::move(callBack);
    if (t.count == 1) {
      reUsedPids.push_back(id);
      t.pid = kRemovedPid;
    } else {
      if (t.count > 1) t.count -= 1;
      t.taskTime += t.delay;
    }
  }
  walking = false;
  std::erase_if(active, [](const Task& t) { return t.pid == kRemovedPid; });
  if (!reUsedPids.empty()) RecyclePid();
}

void Timer::CheckTimeTask() {
  CheckTasks(
      tmpTimerList, taskTimerList, [this] { return GetUTCMilliSeconds(); },
      [](const TimeTask& t, double now) { return now >= t.taskTime; }, walkingTimeTasks);
}

void Timer::CheckFrameTask() {
  CheckTasks(
      tmpFrameList, taskFrameList, [this] { return frameCounter; },
      [](const FrameTask& t, std::int32_t now) { return now >= t.taskTime; }, walkingFrameTasks);
  frameCounter += 1;
}

void Timer::Update() {
  if (walkingTimeTasks || walkingFrameTasks) return;  // called from one of its own callbacks
  CheckTimeTask();
  CheckFrameTask();
}

}  // namespace net::quillfen
