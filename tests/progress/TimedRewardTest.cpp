// The timed reward on the virtual clock, and its time texts.
#include <gtest/gtest.h>

#include "ProgressTestSupport.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/TimeFormateTools.hpp"
#include "progress/TimeRewordCtl.hpp"

using namespace progress_test;
using net::quillfen::TimeUnit;

namespace {

// One row of the text table: an amount of time counted in `unit`, how many fields to print, and
// the exact text expected back.
struct FormatCase {
  double time;
  TimeUnit unit;
  // Fields counted up from seconds: 1 gives bare seconds, 2 adds minutes, 3 adds hours. The row
  // asking for 4 expects an empty text.
  std::int32_t maxIndex;
  const char* text;
};

class TimeText : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TimeText, FormatsByTheLargestUnitAsked) {
  const auto& c = GetParam();
  auto& tools = net::quillfen::TimeFormateTools::Instance();
  // The largest field asked for takes whatever is left over, so 4500 s in two fields reads 75:00
  // and not 15:00. Fractions of a second are cut, not rounded: 59.9 reads 59.
  EXPECT_EQ(tools.FormateTime(c.time, c.unit, c.maxIndex), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeText,
    ::testing::Values(FormatCase{3725, TimeUnit::Second, 3, "1:02:05"},
                      FormatCase{7200, TimeUnit::Second, 3, "2:00:00"},
                      FormatCase{300, TimeUnit::Second, 3, "0:05:00"},
                      FormatCase{36000 + 659.9, TimeUnit::Second, 3, "10:10:59"},
                      FormatCase{59.9, TimeUnit::Second, 2, "00:59"},
                      FormatCase{4500, TimeUnit::Second, 2, "75:00"},  // minutes not reduced
                      FormatCase{1.5, TimeUnit::Minute, 1, "90"},
                      FormatCase{2, TimeUnit::Hour, 3, "2:00:00"},
                      FormatCase{1, TimeUnit::Day, 2, "1440:00"},
                      FormatCase{90500, TimeUnit::MilliSecond, 2, "01:30"},
                      FormatCase{10, TimeUnit::UnSet, 3, "0:00:00"},
                      FormatCase{3725, TimeUnit::Second, 4, ""}));

// Levels of the small tables: profit 0.1 gold a second at level 1.
class TimedReward : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerDataCtl::Instance();  // the period starts with the new player
    // Adding the component is enough to make it the one Instance() returns.
    ctl = engine::Node::Create("TimeRewordCtl")->AddComponent<TimeRewordCtl>();
  }
  // Sets the clock to `s` after the fixed start, not `s` after the last call, so a smaller value
  // than before turns the clock back.
  void After(std::chrono::seconds s) {
    t.Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + s);
  }
  // The text starts as "unchanged" so that a refusal which left it alone would show. The tests
  // expect a refusal to empty it.
  std::string Text() {
    std::string text = "unchanged";
    return ctl->GetTime(text) ? text : "(not offered: \"" + text + "\")";
  }
  testing_support::TestApp t{SmallTables()};
  TimeRewordCtl* ctl = nullptr;
};

TEST_F(TimedReward, IsOfferedAfterFiveMinutesAndCappedAtTwoHours) {
  ASSERT_EQ(TimeRewordCtl::Instance(), ctl);
  After(4min + 59s);
  EXPECT_EQ(Text(), "(not offered: \"\")");
  After(5min);
  EXPECT_EQ(Text(), "0:05:00");
  EXPECT_EQ(ctl->GetTimeRewordValue(), 30);  // 300 s x 0.1
  After(30min);
  EXPECT_EQ(ctl->GetTimeRewordValue(), 180);
  After(3h);
  EXPECT_EQ(Text(), "2:00:00");
  // Three hours would be 1080 gold; the cap of 7200 s holds it at 720.
  EXPECT_EQ(ctl->GetTimeRewordValue(), 720) << "7200 s x 0.1";

  // The rate is the profit of the player's level now (level 2: 0.2).
  PlayerDataCtl::Instance().ChangePlayerXP(100);
  // The whole waiting time is paid at the new rate, 7200 x 0.2, including the part spent at level
  // 1.
  EXPECT_EQ(ctl->GetTimeRewordValue(), 1440);

  // Collecting restarts the period.
  PlayerDataCtl::Instance().GetLastGetTimeReword();
  EXPECT_EQ(Text(), "(not offered: \"\")");
  EXPECT_EQ(ctl->GetTimeRewordValue(), 0);
}

TEST_F(TimedReward, ACollectionWhileTheClockWasAheadCountsAsNowOnceItIsSetBack) {
  After(1h);
  PlayerDataCtl::Instance().GetLastGetTimeReword();
  After(10min);  // the device clock now shows 50 minutes before the collection
  EXPECT_EQ(ctl->GetTimeRewordValue(), 0) << "never negative: no gold is taken away";
  EXPECT_EQ(Text(), "(not offered: \"\")");
  // Six minutes after the reads at 10 min, yet still 44 minutes short of the collection at 1 h.
  After(16min);
  EXPECT_EQ(Text(), "0:06:00") << "counting starts when the clock was found set back, "
                                  "not when it reaches the collection again";
}

TEST_F(TimedReward, RefreshesAtOnceAndThenEveryCheckSpan) {
  struct Counter : engine::Object {
    int n = 0;
    void On() { ++n; }
  };
  // The listener is given a raw pointer, so this shared pointer keeps the counter alive while
  // frames run.
  auto counter = std::make_shared<Counter>();
  net::quillfen::EventCenter::Instance().AddListener(
      net::quillfen::EventKey::ReFlashTimeReword,
      net::quillfen::Listener<>(counter.get(), &Counter::On));
  t.Frames(1);
  EXPECT_EQ(counter->n, 1) << "the first frame publishes";
  t.Frames(59);
  EXPECT_EQ(counter->n, 1);
  // The second event may fall in any of frames 61 to 64, which leaves room for rounding in the
  // summed frame times.
  t.Frames(4);
  EXPECT_EQ(counter->n, 2) << "a second (and a frame or two) later";
  ctl->currentTime = -1;
  t.Frames(1);
  EXPECT_EQ(counter->n, 3) << "-1 forces one on the next frame";
}

// Uses no fixture, because TimedReward's SetUp would already have added a controller.
TEST(TimedRewardScene, ASceneWithoutTheControllerGetsOne) {
  testing_support::TestApp t{SmallTables()};
  EXPECT_EQ(TimeRewordCtl::Instance(), nullptr);
  auto& made = TimeRewordCtl::Ensure();
  EXPECT_EQ(TimeRewordCtl::Instance(), &made);
  // A second call must find the first controller and not add another.
  EXPECT_EQ(&TimeRewordCtl::Ensure(), &made);
  EXPECT_EQ(made.maxHour, 2);
  EXPECT_EQ(made.showLimit, 5);
  EXPECT_FLOAT_EQ(made.checkSpan, 1);
}

}  // namespace
