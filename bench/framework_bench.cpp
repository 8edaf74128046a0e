// Event publication and timer passes, with heap allocations counted per iteration.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "framework/EventCenter.hpp"
#include "framework/Timer.hpp"

// Every allocation of the program goes through here and is counted.
#if defined(__GNUC__) && !defined(__clang__)
// Optimised builds pair the inlined replacement operators with malloc/free and warn.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using net::quillfen::EventCenter;
using net::quillfen::Listener;
using net::quillfen::Timer;

struct Receiver {
  std::int64_t sum = 0;
  void OnEvent() { ++sum; }
  void OnValue(int v) { sum += v; }
};

// Allocations per iteration over the timed loop, reported as a counter.
class AllocationCount {
 public:
  explicit AllocationCount(benchmark::State& state) : state_(state), start_(g_allocations.load()) {}
  ~AllocationCount() {
    state_.counters["allocs_per_iter"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - start_), benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  std::uint64_t start_;
};

void BM_EventTrigger(benchmark::State& state) {
  EventCenter& events = EventCenter::Instance();
  events.ClearEvent();
  Receiver receivers[4];
  for (auto& r : receivers) events.AddListener("Bench", Listener(&r, &Receiver::OnEvent));
  events.EventTrigger("Bench");  // grows the snapshot buffer once
  {
    AllocationCount count(state);
    for (auto _ : state) events.EventTrigger("Bench");
  }
  benchmark::DoNotOptimize(receivers[0].sum);
  events.ClearEvent();
}
BENCHMARK(BM_EventTrigger);

void BM_EventTriggerInt(benchmark::State& state) {
  EventCenter& events = EventCenter::Instance();
  events.ClearEvent();
  Receiver receivers[4];
  for (auto& r : receivers) events.AddListener("BenchInt", Listener(&r, &Receiver::OnValue));
  events.EventTrigger("BenchInt", 1);
  {
    AllocationCount count(state);
    for (auto _ : state) events.EventTrigger("BenchInt", 7);
  }
  benchmark::DoNotOptimize(receivers[0].sum);
  events.ClearEvent();
}
BENCHMARK(BM_EventTriggerInt);

// A listener that publishes another event: two snapshot levels in use.
struct Relay {
  void OnOuter() { EventCenter::Instance().EventTrigger("Inner"); }
};

void BM_EventTriggerNested(benchmark::State& state) {
  EventCenter& events = EventCenter::Instance();
  events.ClearEvent();
  Relay relay;
  Receiver receivers[3];
  events.AddListener("Outer", Listener(&relay, &Relay::OnOuter));
  for (auto& r : receivers) {
    events.AddListener("Outer", Listener(&r, &Receiver::OnEvent));
    events.AddListener("Inner", Listener(&r, &Receiver::OnEvent));
  }
  events.EventTrigger("Outer");
  {
    AllocationCount count(state);
    for (auto _ : state) events.EventTrigger("Outer");
  }
  benchmark::DoNotOptimize(receivers[0].sum);
  events.ClearEvent();
}
BENCHMARK(BM_EventTriggerNested);

// One pass over 100 repeating time tasks; range(0) = 1: all due, 0: none due.
void BM_TimerPass(benchmark::State& state) {
  const bool allDue = state.range(0) != 0;
  engine::SteadyTime now = engine::SteadyTime{} + std::chrono::hours(24 * 365 * 56);
  Timer timer([&now] { return now; });
  std::int64_t runs = 0;
  for (int i = 0; i < 100; ++i)
    timer.AddTimeTask([&runs] { ++runs; }, allDue ? 1 : 3'600'000,
                      net::quillfen::TimeUnit::MilliSecond, 0);
  timer.Update();  // moves the tasks to the active list
  {
    AllocationCount count(state);
    for (auto _ : state) {
      now += std::chrono::milliseconds(1);
      timer.Update();
    }
  }
  benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_TimerPass)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
