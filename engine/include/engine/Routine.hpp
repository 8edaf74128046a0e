// Routines: resumable tasks the frame loop advances when what they wait for holds.
//
//   engine::Routine Blink(Weak<Node> n) {
//     co_await engine::NextFrame{};
//     co_await engine::WaitUntil([&] { return done; });
//   }
//
// The first step runs at once when the routine is created; each later step runs in
// the routine pass of a frame in which its wait condition holds.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Compat.hpp"
#include "engine/Object.hpp"

namespace engine {

struct NextFrame {};
struct WaitUntil {
  std::function<bool()> ready;
};

class Routine {
 public:
  struct promise_type {
    std::function<bool()> wait;  // empty: ready
    std::int64_t waitAfterFrame = -1;
    std::exception_ptr failure;
    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_never initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
    coro::suspend_always await_transform(NextFrame);
    coro::suspend_always await_transform(WaitUntil w) {
      wait = std::move(w.ready);
      waitAfterFrame = -1;
      return {};
    }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  ~Routine();

  bool Done() const { return !h_ || h_.done(); }
  // True when the wait condition holds (the routine may be resumed).
  bool Ready(std::int64_t frame) const;
  // Runs the next step; rethrows a failure raised by the step.
  void Resume();

 private:
  explicit Routine(coro::coroutine_handle<promise_type> h) : h_(h) { Rethrow(); }
  void Rethrow();
  coro::coroutine_handle<promise_type> h_;
};

// Identifies a running routine; stopping it means its remaining steps never run.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool Running() const;
  void Stop();
  bool operator==(const RoutineHandle&) const = default;

 private:
  friend class RoutineRunner;
  std::shared_ptr<bool> alive_;
};

class RoutineRunner {
 public:
  // Starts a routine (whose first step has already run) owned by `owner`; the
  // routine is dropped when its owner is gone. A null owner keeps it for ever.
  RoutineHandle Start(Routine routine, Weak<Object> owner = {});
  // One pass: resumes every routine whose wait condition holds.
  void Step(std::int64_t frame);
  std::size_t Count() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    Routine routine;
    Weak<Object> owner;
    bool hasOwner = false;
    std::shared_ptr<bool> alive;
  };
  std::vector<Entry> entries_;
  std::vector<Entry> added_;
  bool stepping_ = false;
};

}  // namespace engine
