/*
 * Checks a timer that runs callbacks after a delay in time or in passes, first alone and then as
 * driven by the engine. Adding a task returns its pid and puts it on a pending list; Update makes
 * one pass, which takes pending tasks in, runs those that are due and frees the pids of finished
 * ones. The first fixture moves the clock by hand and calls Update itself, so due times can be
 * checked to the millisecond. The second steps app frames, which advance virtual time and run the
 * passes.
 */
#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.hpp"
#include "framework/Timer.hpp"
#include "framework/TimerTools.hpp"
#include "support/TestApp.hpp"

using net::quillfen::Timer;
using net::quillfen::TimerTools;
using net::quillfen::TimeUnit;
using namespace std::chrono_literals;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A timer on a clock the test moves by hand.
class TimerTest : public ::testing::Test {
 protected:
  // Starts well away from zero because the timer counts from its first reading, not from the
  // clock's epoch: due times stay small numbers such as 1200. It has to be declared before the
  // timer, whose clock reads it.
  engine::SteadyTime now = engine::SteadyTime{} + 1'000'000ms;
  // The clock returns the member's current value on each reading, so Advance takes effect without
  // telling the timer.
  Timer timer{[this] { return now; }};
  void Advance(std::chrono::milliseconds by) { now += by; }
};

TEST_F(TimerTest, PidsStartAtOneAndAreSharedByTimeAndFrameTasks) {
  EXPECT_EQ(timer.AddTimeTask(nullptr, 10), 1);
  EXPECT_EQ(timer.AddFrameTask(nullptr, 1), 2);
  EXPECT_EQ(timer.AddTimeTask(nullptr, 10), 3);
  // Pids stay reserved from the add onwards, even though no pass has run yet.
  EXPECT_EQ(timer.UsedPids(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(TimerTest, PidsWrapToZeroAndSkipReservedOnesButNeverIssueTheLargest) {
  EXPECT_EQ(timer.AddTimeTask(nullptr, 10), 1);  // pid 1 stays reserved
  // The next pid is kMax - 1. The one after would be kMax, which is left out, so the counter goes
  // to 0; then 1 is still held by the first task, so 2 follows.
  timer.SetLastPidForTesting(kMax - 2);
  EXPECT_EQ(timer.AddTimeTask(nullptr, 10), kMax - 1);
  EXPECT_EQ(timer.AddTimeTask(nullptr, 10), 0);
  EXPECT_EQ(timer.AddTimeTask(nullptr, 10), 2);  // 1 is reserved
}

TEST_F(TimerTest, AReissuedPidStaysReservedAfterTheCounterWraps) {
  // Task 1 finishes; once the counter has wrapped, pid 1 is issued again and must stay
  // reserved while its new task lives, across later passes.
  int runs = 0;
  EXPECT_EQ(timer.AddTimeTask([&] { ++runs; }, 0), 1);
  // This pass runs the task and recycles its pid, which empties both lists.
  timer.Update();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(timer.UsedPids().empty());
  EXPECT_TRUE(timer.ReUsedPids().empty());  // emptied by each recycling

  timer.SetLastPidForTesting(kMax - 1);
  // The counter stands at kMax - 1, so this add wraps to 0 and the next one gets the freed pid 1.
  EXPECT_EQ(timer.AddTimeTask(nullptr, 1000), 0);
  EXPECT_EQ(timer.AddTimeTask(nullptr, 1000), 1);
  std::int32_t other = timer.AddTimeTask(nullptr, 0);  // finishes in the next pass
  // Recycles the pid of the task that just finished. Pids 0 and 1 belong to tasks with 1000 ms to
  // wait and must survive it; if the old release of pid 1 were still on record, it would be freed
  // here under its new owner.
  timer.Update();
  EXPECT_EQ(timer.UsedPids(), (std::vector<std::int32_t>{0, 1}));
  EXPECT_NE(timer.AddTimeTask(nullptr, 10), 1);
  EXPECT_NE(other, 1);
}

TEST_F(TimerTest, ANewTaskNeverRunsInsideTheCallThatAddsIt) {
  int runs = 0;
  timer.AddTimeTask([&] { ++runs; }, 0);
  EXPECT_EQ(runs, 0);
  // The add only queues the task. Code may therefore store the returned pid before the callback
  // can possibly run, which the self-removing tasks further down depend on.
  EXPECT_EQ(timer.PendingTimeTasks().size(), 1u);
  EXPECT_TRUE(timer.TimeTasks().empty());
}

TEST_F(TimerTest, ATaskWithDelayZeroRunsOnceInTheNextPassAndFreesItsPid) {
  int runs = 0;
  std::int32_t pid = timer.AddTimeTask([&] { ++runs; }, 0);
  timer.Update();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(timer.TimeTasks().empty());
  EXPECT_TRUE(timer.UsedPids().empty());
  timer.Update();
  EXPECT_EQ(runs, 1);
  // The pid was freed when the task finished, so removing it reports false instead of failing.
  EXPECT_FALSE(timer.RemoveTimeTask(pid));
}

TEST_F(TimerTest, ACountOfThreeRunsThreeTimesFiveHundredMillisecondsApart) {
  std::vector<double> at;
  const engine::SteadyTime start = now;
  timer.AddTimeTask(
      [&] { at.push_back(std::chrono::duration<double, std::milli>(now - start).count()); }, 500,
      TimeUnit::MilliSecond, 3);
  // Due times fall exactly on passes 10, 20 and 30. The loop goes on to 2000 ms, where a fourth
  // run would show if the count were not respected.
  for (int i = 0; i < 40; ++i) {  // 40 passes, 50 ms apart
    Advance(50ms);
    timer.Update();
  }
  EXPECT_EQ(at, (std::vector<double>{500, 1000, 1500}));
  EXPECT_TRUE(timer.TimeTasks().empty());
  EXPECT_TRUE(timer.UsedPids().empty());
}

TEST_F(TimerTest, UnitsConvertToMilliseconds) {
  int runs = 0;
  timer.AddTimeTask([&] { ++runs; }, 1.5, TimeUnit::Second);
  // Takes the task off the pending list, so that its converted delay can be read from the active
  // one.
  timer.Update();
  ASSERT_EQ(timer.TimeTasks().size(), 1u);
  EXPECT_DOUBLE_EQ(timer.TimeTasks()[0].delay, 1500);
  // At 1499 ms the task must still wait, and at exactly 1500 ms it runs: the due time itself
  // counts as reached.
  Advance(1499ms);
  timer.Update();
  EXPECT_EQ(runs, 0);
  Advance(1ms);
  timer.Update();
  EXPECT_EQ(runs, 1);
  EXPECT_DOUBLE_EQ(net::quillfen::ToMilliseconds(2, TimeUnit::Minute), 120'000);
  EXPECT_DOUBLE_EQ(net::quillfen::ToMilliseconds(1, TimeUnit::Hour), 3'600'000);
  EXPECT_DOUBLE_EQ(net::quillfen::ToMilliseconds(1, TimeUnit::Day), 86'400'000);
  // A value without a unit passes through unchanged, which amounts to reading it as milliseconds.
  EXPECT_DOUBLE_EQ(net::quillfen::ToMilliseconds(7, TimeUnit::UnSet), 7);
}

TEST_F(TimerTest, ACountOfZeroRepeatsUntilRemoved) {
  int runs = 0;
  std::int32_t pid = timer.AddTimeTask([&] { ++runs; }, 100, TimeUnit::MilliSecond, 0);
  for (int i = 0; i < 10; ++i) {
    Advance(100ms);
    timer.Update();
  }
  EXPECT_EQ(runs, 10);
  // Zero means "no limit" and is not counted down. If it were, the first run would leave -1 here.
  EXPECT_EQ(timer.TimeTasks()[0].count, 0);
  EXPECT_TRUE(timer.RemoveTimeTask(pid));
  Advance(100ms);
  timer.Update();
  EXPECT_EQ(runs, 10);
  EXPECT_TRUE(timer.UsedPids().empty());
}

TEST_F(TimerTest, ATaskFarBehindCatchesUpOncePerPass) {
  int runs = 0;
  timer.AddTimeTask([&] { ++runs; }, 500, TimeUnit::MilliSecond, 0);
  timer.Update();   // active, due at T = start + 500
  Advance(2500ms);  // T lies 2000 ms in the past
  std::vector<int> perPass;
  // The clock stands still at 2500 ms during these passes. Each run moves the due time on by one
  // delay from the old due time, not from now: 500, 1000, 1500, 2000 and 2500 are due, 3000 is
  // not. That gives five runs in five passes and then none.
  for (int i = 0; i < 7; ++i) {
    int before = runs;
    timer.Update();
    perPass.push_back(runs - before);
  }
  EXPECT_EQ(perPass, (std::vector<int>{1, 1, 1, 1, 1, 0, 0}));
}

TEST_F(TimerTest, RemovingAPendingTaskBeforeThePass) {
  int runs = 0;
  std::int32_t pid = timer.AddTimeTask([&] { ++runs; }, 0);
  EXPECT_TRUE(timer.RemoveTimeTask(pid));
  EXPECT_TRUE(timer.UsedPids().empty());
  timer.Update();
  EXPECT_EQ(runs, 0);
  // A second removal finds nothing, and neither does a pid that was never issued or the value the
  // timer uses to mark removed tasks.
  EXPECT_FALSE(timer.RemoveTimeTask(pid));
  EXPECT_FALSE(timer.RemoveTimeTask(12345));
  EXPECT_FALSE(timer.RemoveTimeTask(Timer::kRemovedPid));
}

// All three tasks are due in every pass. In the first pass task 1 runs and removes task 2 before
// its turn, then task 3 runs and removes task 1, which has already run. In the second pass just
// task 3 is left, giving 1, 3, 3.
TEST_F(TimerTest, ATaskRemovedByAnotherCallbackDuringThePassNeverRuns) {
  std::vector<int> order;
  // Declared ahead of the lambdas, which hold them by reference and so see the pids assigned after
  // the adds.
  std::int32_t second = 0, first = 0;
  first = timer.AddTimeTask(
      [&] {
        order.push_back(1);
        EXPECT_TRUE(timer.RemoveTimeTask(second));
      },
      0, TimeUnit::MilliSecond, 0);
  second = timer.AddTimeTask([&] { order.push_back(2); }, 0, TimeUnit::MilliSecond, 0);
  bool removedFirst = false;
  std::int32_t third = timer.AddTimeTask(
      [&] {
        order.push_back(3);
        // Removing again in the second pass would return false and overwrite the result, so the
        // call is made until it has succeeded once.
        if (!removedFirst)
          removedFirst = timer.RemoveTimeTask(first);  // an earlier task of this pass
      },
      0, TimeUnit::MilliSecond, 0);
  timer.Update();
  timer.Update();
  EXPECT_TRUE(removedFirst);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 3}));
  EXPECT_EQ(timer.UsedPids(), (std::vector<std::int32_t>{third}));
  ASSERT_EQ(timer.TimeTasks().size(), 1u);
  EXPECT_EQ(timer.TimeTasks()[0].pid, third);
}

TEST_F(TimerTest, ATaskMayRemoveOrReplaceItselfInItsCallback) {
  int runs = 0;
  std::int32_t self = 0;
  self = timer.AddTimeTask(
      [&] {
        ++runs;
        // The task repeats without limit, so it is this removal that ends it after one run. The
        // pid must be released once and leave nothing behind in the recycling list.
        timer.RemoveTimeTask(self);
      },
      0, TimeUnit::MilliSecond, 0);
  timer.Update();
  timer.Update();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(timer.UsedPids().empty());
  EXPECT_TRUE(timer.ReUsedPids().empty());

  std::vector<int> calls;
  std::int32_t changing = 0;
  changing = timer.AddTimeTask(
      [&] {
        calls.push_back(1);
        // Only the callback is given, so delay and repetition stay as they were. The run in
        // progress finishes as the old callback, and the new one takes over from the next pass: 1,
        // 2, 2.
        timer.ReplaceTimeTask(changing, [&] { calls.push_back(2); });
      },
      0, TimeUnit::MilliSecond, 0);
  timer.Update();
  timer.Update();
  timer.Update();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(TimerTest, ATaskAddedByACallbackWaitsForTheNextPass) {
  int inner = 0;
  // The inner delay is zero, so it would be due at once; going through the pending list is what
  // holds it back. Without that, a callback that keeps adding such tasks could keep one pass from
  // ending.
  timer.AddTimeTask([&] { timer.AddTimeTask([&] { ++inner; }, 0); }, 0);
  timer.Update();
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(timer.PendingTimeTasks().size(), 1u);
  timer.Update();
  EXPECT_EQ(inner, 1);
}

TEST_F(TimerTest, ReplaceWithOnlyACountChangesOnlyTheCount) {
  int oldRuns = 0;
  std::int32_t pid = timer.AddTimeTask([&] { ++oldRuns; }, 300);
  timer.Update();
  const double due = timer.TimeTasks()[0].taskTime;
  // A null callback and a delay of -1 both mean "keep the present one". Keeping the delay also
  // keeps the due time, so the wait does not start over.
  EXPECT_TRUE(timer.ReplaceTimeTask(pid, nullptr, -1, TimeUnit::MilliSecond, 5));
  ASSERT_EQ(timer.TimeTasks().size(), 1u);
  EXPECT_EQ(timer.TimeTasks()[0].count, 5);
  EXPECT_DOUBLE_EQ(timer.TimeTasks()[0].taskTime, due);
  EXPECT_DOUBLE_EQ(timer.TimeTasks()[0].delay, 300);
  Advance(300ms);
  timer.Update();
  EXPECT_EQ(oldRuns, 1);  // the old callback stayed
  EXPECT_EQ(timer.TimeTasks()[0].count, 4);
}

TEST_F(TimerTest, ReplaceWithADelayCountsFromNow) {
  std::int32_t pid = timer.AddTimeTask(nullptr, 300);
  Advance(200ms);
  // Replacing works on the pending list as well as on active tasks.
  EXPECT_TRUE(timer.ReplaceTimeTask(pid, nullptr, 1, TimeUnit::Second));  // still pending
  timer.Update();
  // Counted from the timer's first reading (the add): 200 ms later, plus the new second.
  EXPECT_DOUBLE_EQ(timer.TimeTasks()[0].taskTime, 1200);
  EXPECT_DOUBLE_EQ(timer.TimeTasks()[0].delay, 1000);
  EXPECT_EQ(timer.TimeTasks()[0].count, 1);
}

TEST_F(TimerTest, ReplacingAnUnknownPidChangesNothing) {
  timer.AddTimeTask(nullptr, 300);
  // A miss returns false and adds nothing: replacing is not a way to create a task.
  EXPECT_FALSE(timer.ReplaceTimeTask(
      99, [] {}, 10));
  EXPECT_FALSE(timer.ReplaceFrameTask(
      99, [] {}, 10));
  EXPECT_EQ(timer.PendingTimeTasks()[0].delay, 300);
}

TEST_F(TimerTest, AFailingCallbackIsDroppedAndThePassGoesOn) {
  int later = 0;
  std::int32_t failing =
      timer.AddTimeTask([] { throw std::runtime_error("boom"); }, 100, TimeUnit::MilliSecond, 2);
  timer.AddTimeTask([&] { ++later; }, 100, TimeUnit::MilliSecond, 2);
  Advance(100ms);
  // The exception must not leave Update, or the second task, which comes later in the same pass,
  // would miss its turn.
  timer.Update();
  EXPECT_EQ(later, 1);
  ASSERT_EQ(timer.TimeTasks().size(), 2u);
  EXPECT_EQ(timer.TimeTasks()[0].pid, failing);
  EXPECT_EQ(timer.TimeTasks()[0].count, 1);  // counted as a run
  Advance(100ms);
  timer.Update();
  EXPECT_EQ(later, 2);
  // The failing task used up its two runs like the other one, so a callback that always throws
  // still ends by its count.
  EXPECT_TRUE(timer.TimeTasks().empty());
}

TEST_F(TimerTest, ATaskWithoutCallbackCountsItsRuns) {
  timer.AddTimeTask(nullptr, 100, TimeUnit::MilliSecond, 2);
  Advance(100ms);
  timer.Update();
  EXPECT_EQ(timer.TimeTasks()[0].count, 1);
  Advance(100ms);
  timer.Update();
  EXPECT_TRUE(timer.TimeTasks().empty());
}

TEST_F(TimerTest, FrameTasksRunAfterTheirDelayInPasses) {
  std::vector<int> runsAt;
  int pass = 0;
  // Each entry records the pass in its tens and the task's delay in its units, so 43 reads as the
  // task with delay 3 running in pass 4.
  timer.AddFrameTask([&] { runsAt.push_back(pass * 10 + 0); }, 0);
  timer.AddFrameTask([&] { runsAt.push_back(pass * 10 + 3); }, 3);
  timer.AddFrameTask([&] { runsAt.push_back(pass * 10 + 2); }, 2, 2);
  // The shared variable is itself the loop counter, so the callbacks see the number of the pass
  // that is running them.
  for (pass = 1; pass <= 6; ++pass) timer.Update();
  // delay 0 at the first pass; delay 3 at pass 4; delay 2 (twice) at passes 3 and 5.
  EXPECT_EQ(runsAt, (std::vector<int>{10, 32, 43, 52}));
  EXPECT_EQ(timer.FrameCounter(), 6);
  EXPECT_TRUE(timer.FrameTasks().empty());
  EXPECT_TRUE(timer.UsedPids().empty());
}

TEST_F(TimerTest, FrameTasksRemoveAndReplace) {
  int runs = 0;
  std::int32_t pid = timer.AddFrameTask([&] { ++runs; }, 1, 0);
  timer.Update();
  // A frame delay of 1 lets one pass go by: the first Update runs nothing and the second runs the
  // task.
  timer.Update();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(timer.ReplaceFrameTask(pid, nullptr, 3, 2));
  // The new delay counts from the present frame counter, not from the old due frame.
  EXPECT_EQ(timer.FrameTasks()[0].taskTime, timer.FrameCounter() + 3);
  for (int i = 0; i < 10; ++i) timer.Update();
  // One run before the replacement and two after it. The new count of 2 ended a task that had been
  // repeating without limit, so its pid is gone afterwards.
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(timer.RemoveFrameTask(pid));

  pid = timer.AddFrameTask([&] { ++runs; }, 0);
  EXPECT_TRUE(timer.RemoveFrameTask(pid));
  timer.Update();
  EXPECT_EQ(runs, 3);
}

TEST_F(TimerTest, UpdateFromACallbackIsIgnored) {
  int runs = 0;
  timer.AddTimeTask(
      [&] {
        ++runs;
        // The task is due again at once, so a nested pass would run it again and nest further. The
        // inner call has to return without running anything or advancing the frame counter.
        timer.Update();
      },
      0, TimeUnit::MilliSecond, 0);
  timer.Update();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(timer.FrameCounter(), 1);
}

// ---- TimerTools on the headless engine ----

class TimerToolsTest : public ::testing::Test {
 protected:
  testing_support::TestApp app;
  TimerTools& Tools() { return TimerTools::Instance(); }
};

TEST_F(TimerToolsTest, RunsItsTimerEveryFrameOnTheEngineClock) {
  int runs = 0;
  int frameRuns = 0;
  Tools().AddTimeTask([&] { ++runs; }, 0.5f, TimeUnit::Second);
  Tools().AddFrameTask([&] { ++frameRuns; }, 0);
  app.Frames(1);
  EXPECT_EQ(frameRuns, 1);
  // 29 frames in all, just short of half a second at 60 frames a second. The two further frames
  // step past the due time, with one to spare for rounding.
  app.Frames(28);
  EXPECT_EQ(runs, 0);
  app.Frames(2);  // 0.5 s of virtual time has passed by frame 30
  EXPECT_EQ(runs, 1);
}

TEST_F(TimerToolsTest, DeviceClockJumpsNeitherCutNorStretchTimeTasks) {
  int longRuns = 0;
  int shortRuns = 0;
  Tools().AddTimeTask([&] { ++longRuns; }, 10, TimeUnit::Minute);
  app.Frames(1);
  // The device clock now stands past the ten minutes, yet hardly two frames of virtual time have
  // gone by.
  app.Platform().AdvanceClock(std::chrono::minutes(10));  // set forward
  app.Frames(1);
  EXPECT_EQ(longRuns, 0) << "ten minutes on the device clock are not ten minutes waited";

  Tools().AddTimeTask([&] { ++shortRuns; }, 1, TimeUnit::Second);
  app.Frames(1);
  app.Platform().AdvanceClock(-std::chrono::hours(1));  // set back, as during a stage's loading
  // With the frame before the jump this makes 59, just under a second of virtual time. The last
  // three frames carry it over. A due time kept on the device clock would now lie an hour further
  // off.
  app.Frames(58);
  EXPECT_EQ(shortRuns, 0);
  app.Frames(3);
  EXPECT_EQ(shortRuns, 1) << "one second of frames later, not an hour";
}

TEST_F(TimerToolsTest, FailingCallbacksAreDroppedWithoutALogLine) {
  engine::log::Capture log;
  int later = 0;
  Tools().AddTimeTask([] { throw std::runtime_error("boom"); }, 0);
  Tools().AddTimeTask([&] { ++later; }, 0);
  // The failing task was added first, so the later one running shows that the failure did not end
  // the pass.
  app.Frames(2);
  EXPECT_EQ(later, 1);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TimerToolsTest, ForwardsRemoveAndReplace) {
  // Each task adds a different power of ten, so the total tells which ones ran: 110 means the
  // removed one did not and the other two ran once each.
  int runs = 0;
  std::int32_t held = Tools().AddTimeTask([&] { ++runs; }, 0.5f, TimeUnit::Second);
  EXPECT_TRUE(Tools().RemoveTimeTask(held));
  std::int32_t changed = Tools().AddTimeTask([&] { runs += 10; }, 10, TimeUnit::Second);
  // Without a unit the new delay is in milliseconds, so ten seconds become 100 ms, which fits into
  // the ten frames below.
  EXPECT_TRUE(Tools().ReplaceTimeTask(changed, nullptr, 100.0f));
  std::int32_t frames = Tools().AddFrameTask([&] { runs += 100; }, 100);
  EXPECT_TRUE(Tools().ReplaceFrameTask(frames, nullptr, 2));
  app.Frames(10);
  EXPECT_EQ(runs, 110);
  EXPECT_FALSE(Tools().RemoveFrameTask(frames));
}

}  // namespace
