/*
 * Runs coroutines a step per frame. RoutineRunner keeps each routine in an entry with a shared
 * alive flag, which the returned RoutineHandle also holds, so either side can end the routine.
 * Step resumes the entries whose wait is over and drops the dead ones afterwards. The promise
 * carries what a routine waits for, either a frame number or a predicate, and any exception that
 * has to come out of Resume.
 */
#include "engine/Routine.hpp"

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Scene.hpp"

namespace engine {

coro::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = nullptr;
  waitAfterFrame = Application::HasCurrent() ? Application::Current().Time().frame : 0;
  return {};
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

bool Routine::Ready(std::int64_t frame) const {
  if (Done()) return false;
  auto& p = h_.promise();
  // A frame wait takes precedence over a predicate. Waiting in frame 7 stores 7, so the routine is
  // ready from frame 8 on.
  if (p.waitAfterFrame >= 0) return frame > p.waitAfterFrame;
  if (p.wait) return p.wait();
  return true;
}

void Routine::Resume() {
  if (Done()) return;
  h_.resume();
  Rethrow();
}

void Routine::Rethrow() {
  if (h_ && h_.promise().failure) {
    auto f = h_.promise().failure;
    // Cleared before the throw, so one failure is rethrown once.
    h_.promise().failure = nullptr;
    std::rethrow_exception(f);
  }
}

bool RoutineHandle::Running() const { return alive_ && *alive_; }

void RoutineHandle::Stop() {
  // Only the flag changes. The coroutine frame stays until the erase in Step, which lets a routine
  // stop itself while it is running.
  if (alive_) *alive_ = false;
}

RoutineHandle RoutineRunner::Start(Routine routine, Weak<Object> owner) {
  RoutineHandle handle;
  handle.alive_ = std::make_shared<bool>(!routine.Done());
  if (routine.Done()) return handle;
  // Whether there was an owner is recorded now, because later a lost owner and no owner at all
  // would look the same.
  Entry e{std::move(routine), owner, owner.Address() != nullptr, handle.alive_};
  (stepping_ ? added_ : entries_).push_back(std::move(e));
  return handle;
}

void RoutineRunner::Step(std::int64_t frame) {
  // While this is set, Start appends to added_, so entries_ cannot reallocate under the loop.
  // Routines started during a step first run in the next one.
  stepping_ = true;
  for (auto& e : entries_) {
    if (!*e.alive) continue;
    if (e.hasOwner && !e.owner) {
      *e.alive = false;
      continue;
    }
    if (!e.routine.Ready(frame)) continue;
    bool ok = GuardedCall("routine", [&] { e.routine.Resume(); });
    if (!ok || e.routine.Done()) *e.alive = false;
  }
  std::erase_if(entries_, [](const Entry& e) { return !*e.alive; });
  for (auto& e : added_) entries_.push_back(std::move(e));
  added_.clear();
  stepping_ = false;
}

}  // namespace engine
