/*
 * Steps an application frame by frame and checks in which frames a countdown's step and finish
 * callbacks fire. The fixture's callbacks note the frame number, so a test starts a countdown,
 * lets frames pass and reads the notes. The tests share one CountdownTools instance, so each of
 * them ends with its countdown finished or removed.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/CountdownTools.hpp"
#include "framework/MonoTools.hpp"
#include "support/TestApp.hpp"

using net::quillfen::CountdownTools;
using net::quillfen::MonoTools;
using net::quillfen::TimeUnit;

namespace {

class CountdownToolsTest : public ::testing::Test {
 protected:
  struct Report {
    std::int64_t frame;
    float remaining;
  };
  std::vector<Report> steps;
  std::vector<std::int64_t> finishes;
  // Declared last and so destroyed first: the countdown callbacks hold this and write to the two
  // vectors above.
  testing_support::TestApp app;

  std::int64_t Frame() { return app.App().Time().frame; }
  void Start(float time, TimeUnit unit = TimeUnit::Second, float stepDelay = 1.0f) {
    CountdownTools::Instance().StartCountdown(
        time, unit,
        [this](float remaining) {
          steps.push_back({Frame(), remaining});
        },
        [this] { finishes.push_back(Frame()); }, stepDelay);
  }
  std::size_t Registrations() { return MonoTools::Instance().controller->updateEvent.Size(); }
};

TEST_F(CountdownToolsTest, ThreeSecondsWithOneSecondStepsAtSixtyFramesASecond) {
  Start(3);
  app.Frames(300);
  // A third report would be due at frame 183, after the finish at 181.
  ASSERT_EQ(steps.size(), 2u);
  // The first report comes one frame after the step time has run out.
  EXPECT_EQ(steps[0].frame, 61);
  EXPECT_NEAR(steps[0].remaining, 2.0f, 1e-3f);
  EXPECT_EQ(steps[1].frame, 122);
  EXPECT_NEAR(steps[1].remaining, 3.0f - 121.0f / 60, 1e-3f);  // about 0.98
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(finishes[0], 181);
  EXPECT_EQ(Registrations(), 0u);  // unregistered itself
}

TEST_F(CountdownToolsTest, UnitsConvertToSeconds) {
  Start(500, TimeUnit::MilliSecond);
  EXPECT_FLOAT_EQ(CountdownTools::Instance().finishTime, 0.5f);
  CountdownTools::Instance().RemoveCountdown();
  Start(2, TimeUnit::Minute);
  EXPECT_FLOAT_EQ(CountdownTools::Instance().finishTime, 120);
  CountdownTools::Instance().RemoveCountdown();
  Start(1, TimeUnit::Hour);
  EXPECT_FLOAT_EQ(CountdownTools::Instance().finishTime, 3600);
  CountdownTools::Instance().RemoveCountdown();
  Start(1, TimeUnit::Day);
  EXPECT_FLOAT_EQ(CountdownTools::Instance().finishTime, 86400);
  CountdownTools::Instance().RemoveCountdown();
  EXPECT_EQ(Registrations(), 0u);
}

TEST_F(CountdownToolsTest, UnSetReusesThePreviousRemainingTime) {
  Start(2);
  app.Frames(30);
  CountdownTools::Instance().RemoveCountdown();
  const float left = CountdownTools::Instance().finishTime;
  EXPECT_NEAR(left, 1.5f, 0.02f);
  // With UnSet the 99 is ignored: finishTime goes on from what the removed countdown left, while
  // the step delay comes from this call.
  Start(99, TimeUnit::UnSet, 0.25f);
  EXPECT_FLOAT_EQ(CountdownTools::Instance().finishTime, left);
  EXPECT_FLOAT_EQ(CountdownTools::Instance().stepDelay, 0.25f);
  EXPECT_FLOAT_EQ(CountdownTools::Instance().currentStepDelay, 0.25f);
  app.Frames(200);
  ASSERT_EQ(finishes.size(), 1u);
  // About 1.5 seconds are 90 frames, and the finish comes one frame later, as in the three-second
  // test.
  EXPECT_EQ(finishes[0] - 30, 91);
}

TEST_F(CountdownToolsTest, RemoveCountdownStopsItSilently) {
  Start(3);
  app.Frames(70);
  ASSERT_EQ(steps.size(), 1u);
  CountdownTools::Instance().RemoveCountdown();
  EXPECT_EQ(Registrations(), 0u);
  app.Frames(300);
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_TRUE(finishes.empty());
}

TEST_F(CountdownToolsTest, PausedTimeDoesNotCountDown) {
  Start(1);
  app.App().TimeScale(0);
  app.Frames(200);
  EXPECT_TRUE(finishes.empty());
  app.App().TimeScale(1);
  // One second needs about 61 running frames; the 200 paused ones add nothing.
  app.Frames(70);
  EXPECT_EQ(finishes.size(), 1u);
}

TEST_F(CountdownToolsTest, AFinishCallbackMayStartTheNextCountdown) {
  int rounds = 0;
  std::function<void()> again = [&] {
    // The first two rounds each start a successor of about 31 frames. The third starts none, so
    // the update registration must be gone afterwards.
    if (++rounds < 3) CountdownTools::Instance().StartCountdown(0.5f, TimeUnit::Second, {}, again);
  };
  CountdownTools::Instance().StartCountdown(0.5f, TimeUnit::Second, {}, again);
  app.Frames(200);
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(Registrations(), 0u);
}

}  // namespace
