/*
 * Steps a headless app through frames of virtual time and compares clocks, random numbers,
 * routines and the order of work within a frame with exact expectations. Nothing waits for real
 * time: a frame is 1/60 s long unless a test changes it, so frame counts convert directly to
 * seconds. The small coroutines and the logging component append to lists owned by the test, and
 * the content of a list after a given number of frames shows what ran and when. Those lists and
 * flags are held by reference or pointer and have to outlive the steps that use them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "engine/Animator.hpp"
#include "engine/Application.hpp"
#include "engine/Json.hpp"
#include "engine/Node.hpp"
#include "engine/Random.hpp"
#include "engine/Routine.hpp"
#include "engine/Tween.hpp"
#include "support/HeadlessApp.hpp"

using testing_support::HeadlessApp;

namespace {

TEST(FrameLoop, TimeScaleAndClampShapeTheDelta) {
  HeadlessApp t;
  t.Frames(60);
  EXPECT_NEAR(t.App().Time().time, 1.0, 1e-6);
  t.App().TimeScale(0);
  t.Frames(30);
  EXPECT_EQ(t.App().Time().delta, 0.0f);
  EXPECT_NEAR(t.App().Time().time, 1.0, 1e-6) << "a time scale of 0 stops game time";
  // Unscaled time counts all 90 frames, 60 before the stop and 30 during it.
  EXPECT_NEAR(t.App().Time().unscaledTime, 1.5, 1e-6);
  t.App().TimeScale(1);
  t.Platform().FrameLength(5.0);  // a stall
  t.Frames(1);
  EXPECT_FLOAT_EQ(t.App().Time().delta, t.App().Time().maxDelta);
}

TEST(FrameLoop, RunStopsAtFramesOrSeconds) {
  HeadlessApp t;
  t.App().Run(10);
  EXPECT_EQ(t.App().Time().frame, 10);
  // A frame count of 0 means no limit by frames. The two seconds count from this call, so 120
  // frames are added to the 10 already run.
  t.App().Run(0, 2.0);
  EXPECT_EQ(t.App().Time().frame, 130);
  t.App().Quit();
  EXPECT_FALSE(t.App().Frame());
}

TEST(HeadlessClock, AdvancesWithFramesAndJumpsOnRequest) {
  HeadlessApp t;
  auto start = t.Platform().UtcNow();
  // 61 frames have 60 steps between them, which is one second.
  t.Frames(61);  // the first frame starts the clock
  EXPECT_EQ(
      std::chrono::duration_cast<std::chrono::milliseconds>(t.Platform().UtcNow() - start).count(),
      1000);
  t.Platform().AdvanceClock(std::chrono::duration_cast<engine::Ticks>(std::chrono::hours(2)));
  EXPECT_EQ(t.Platform().UtcNow() - start,
            engine::Ticks(std::chrono::seconds(1)) + engine::Ticks(std::chrono::hours(2)));
  t.Platform().SetLocalOffset(std::chrono::minutes(8 * 60));
  EXPECT_EQ(t.Platform().LocalOffset().count(), 480);
}

TEST(RandomSource, SeededSequencesRepeatAndStayInRange) {
  // a and b share a seed and must agree draw by draw; c has another and must differ at least once.
  engine::Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    int x = a.Range(0, 7);
    EXPECT_EQ(x, b.Range(0, 7));
    if (x != c.Range(0, 7)) differs = true;
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 7);
  }
  EXPECT_TRUE(differs);
  std::set<int> seen;
  // The upper bound is excluded: 3 never appears, while each of the five values from -2 to 2 does.
  for (int i = 0; i < 1000; ++i) seen.insert(a.Range(-2, 3));
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  // An empty range gives its lower bound.
  EXPECT_EQ(a.Range(5, 5), 5);
  for (int i = 0; i < 1000; ++i) {
    float f = a.Value();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
}

// The coroutine keeps references, not copies, so both arguments must live until it has ended or
// can no longer resume.
engine::Routine Steps(std::vector<int>& log, bool& gate) {
  log.push_back(1);
  co_await engine::NextFrame{};
  log.push_back(2);
  co_await engine::WaitUntil{[&] { return gate; }};
  log.push_back(3);
}

TEST(Routines, FirstStepRunsAtOnceLaterStepsWaitForTheirCondition) {
  HeadlessApp t;
  std::vector<int> log;
  bool gate = false;
  auto handle = t.App().Routines().Start(Steps(log, gate));
  // Start itself runs the routine up to its first co_await, before any frame.
  EXPECT_EQ(log, (std::vector<int>{1}));
  t.Frames(1);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  t.Frames(3);
  EXPECT_EQ(log.size(), 2u);
  // The condition is looked at again in later frames, so the change takes effect in the next one.
  gate = true;
  t.Frames(1);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(handle.Running());
}

TEST(Routines, StoppedOrOrphanedRoutinesNeverResume) {
  HeadlessApp t;
  std::vector<int> a, b;
  bool gate = true;
  auto ha = t.App().Routines().Start(Steps(a, gate));
  ha.Stop();
  engine::Node* owner = engine::Node::Create("owner");
  t.App().Routines().Start(Steps(b, gate), engine::Weak<engine::Object>(owner));
  // The node still exists while this frame's routines run, so b reaches its second step. The gate
  // is open already, but WaitUntil doesn't pass in the frame that reaches it, and by the next
  // frame the owner is gone.
  owner->Destroy();  // carried out at the end of this frame
  t.Frames(1);
  EXPECT_EQ(b, (std::vector<int>{1, 2}));
  t.Frames(3);
  EXPECT_EQ(a, (std::vector<int>{1}));
  EXPECT_EQ(b, (std::vector<int>{1, 2})) << "the owner is gone";
  EXPECT_EQ(t.App().Routines().Count(), 0u);
}

engine::Routine Failing() {
  // Puts the throw into a resumed step, inside the frame loop, and not into the call to Start.
  co_await engine::NextFrame{};
  throw std::runtime_error("routine broke");
}

TEST(Routines, AFailingStepIsLoggedAndEndsOnlyThatRoutine) {
  HeadlessApp t;
  engine::log::Capture log;
  std::vector<int> other;
  bool gate = true;
  t.App().Routines().Start(Failing());
  t.App().Routines().Start(Steps(other, gate));
  t.Frames(2);
  EXPECT_TRUE(log.Contains("routine broke"));
  EXPECT_EQ(other, (std::vector<int>{1, 2, 3}));
}

// Notes each step of the frame that reaches it.
struct StepLog : engine::Component, engine::AnimationEventReceiver {
  // Has to be set before the first frame, as the hooks use it unchecked.
  std::vector<std::string>* log = nullptr;
  void OnUpdate() override { log->push_back("update"); }
  void OnDestroy() override { log->push_back("destroy"); }
  bool OnAnimationEvent(const std::string& function, const std::string&) override {
    log->push_back("animator");
    // Asks for destruction in the middle of the frame; "destroy" is logged only when it is carried
    // out.
    if (function == "Leave") GetNode()->Destroy();
    return true;
  }
};

engine::Routine NoteNextFrame(std::vector<std::string>& log) {
  // Without this wait the entry would be written by Start, before the frame whose order is tested.
  co_await engine::NextFrame{};
  log.push_back("routine");
}

// Within one frame: updates, routines, tweens, animators, then deferred destruction,
// whatever order the systems were added in (the animator's here comes first).
TEST(FrameLoop, TweensStepBeforeAnimatorsAndDestructionComesLast) {
  HeadlessApp t;
  std::vector<std::string> log;
  engine::Node* node = engine::Node::Create("stepper");
  node->AddComponent<StepLog>()->log = &log;
  auto clip = engine::json::Parse(R"({"clips": {"Go": {"duration": 1,
      "events": [{"time": 0, "function": "Leave"}]}}})");
  ASSERT_TRUE(clip);
  node->AddComponent<engine::Animator>()->SetClips(engine::ClipSet::Parse(*clip, nullptr));
  engine::Tweens::Float(0, 1, 1, [&](float) { log.push_back("tween"); });
  t.App().Routines().Start(NoteNextFrame(log));
  t.Frames(1);
  // The whole list is compared, so each step also runs just once, and creating the tween doesn't
  // call its setter.
  EXPECT_EQ(log, (std::vector<std::string>{"update", "routine", "tween", "animator", "destroy"}));
}

}  // namespace
