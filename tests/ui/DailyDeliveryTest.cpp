// The daily delivery played through the menu, frame by frame: the map offers the day's
// stage once the bot has proven it, a win pays once, the day is never offered again,
// not even with the clock set back, and the next day continues the streak.
#include <gtest/gtest.h>

#include <chrono>

#include "MenuTestSupport.hpp"
#include "app/StageModel.hpp"
#include "engine/Json.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"

using namespace std::chrono_literals;

namespace {

class Daily : public menu_test::Screens {
 protected:
  // Starts the game at noon UTC of that day, the bot proving the daily candidates.
  void StartOn(LocalDay day) {
    clockAtStart = Noon(day);
    Start();
    DailyDelivery::Instance().SetProver([](const StageItem& stage, std::uint64_t seed) {
      return app::PlayStageModel(stage, seed).win;
    });
    // One proof run a frame: enough frames for every run of every candidate.
    Frames(DailyDelivery::kCandidates * DailyDelivery::kProofSeeds + 2);
  }
  static engine::UtcTime Noon(LocalDay day) {
    using namespace std::chrono;
    auto date = sys_days{year{day.year} / month{static_cast<unsigned>(day.month)} /
                         std::chrono::day{static_cast<unsigned>(day.day)}};
    return time_point_cast<engine::Ticks>(date + 12h);
  }
  DailyData Saved() {
    DailyData data;
    auto json = engine::json::Parse(menu_test::ReadText(SaveFolder() / "Daily.json"));
    EXPECT_TRUE(json) << "Daily.json";
    if (json) engine::json::ReadRecord(*json, data, nullptr);
    return data;
  }
  // Lets the stage end as a win with `hearts` left: the target is reached and the next
  // parcel to leave the belt makes the stage controller decide. No experience, so that
  // no level-up pays gold of its own.
  void WinWith(std::int32_t hearts) {
    auto& game = *GameCtl::Instance();
    ASSERT_TRUE(game.currentStageData);
    game.currentStageData->xp = 0;
    Seconds(3);
    game.currentHp = hearts;
    game.usedBlockNum = game.currentStageData->minNum;
    Seconds(game.currentStageData->moveTime + 4);
    ASSERT_EQ(game.currentStep, ParveloGameStpe::Win);
  }
};

const LocalDay kDay{2027, 2, 1};

TEST_F(Daily, ADayIsOfferedOncePaysOnceAndTheNextDayContinuesTheStreak) {
  StartOn(kDay);
  ASSERT_TRUE(Shown("MainUI/btn_Daily")) << "the bot proved the day's stage";
  EXPECT_EQ(TextOf("MainUI/txt_Daily"), "DAILY");
  const auto verdict = DailyDelivery::Instance().Prove(kDay);
  ASSERT_TRUE(verdict.stage);

  const std::int64_t gold = KnapsackCtl::Instance().GetGold();
  Tap("MainUI/btn_Daily");
  auto& game = *GameCtl::Instance();
  ASSERT_TRUE(game.currentStageData);
  EXPECT_EQ(engine::json::ToJson(*game.currentStageData), engine::json::ToJson(*verdict.stage))
      << "the map plays the stage the bot proved";
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), gold) << "the daily delivery costs nothing";
  EXPECT_EQ(Saved().lastDay, "2027-02-01") << "the day counts as played once begun";

  WinWith(2);
  Seconds(3);
  ASSERT_TRUE(Shown("btn_WinHome"));
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), gold + verdict.stage->coins[2]);
  EXPECT_EQ(Saved().lastHearts, 2);
  EXPECT_EQ(Saved().daysWon, 1);
  EXPECT_EQ(PlayerDataCtl::Instance().GetCurrentStage(), -1) << "the map's progress is untouched";
  Tap("btn_WinHome");
  Frames(5);
  EXPECT_FALSE(Shown("MainUI/btn_Daily")) << "played today";

  // The same day again after a restart, and the clock set back a day: nothing.
  for (LocalDay day : {kDay, LocalDay{2027, 1, 31}}) {
    StartOn(day);
    EXPECT_FALSE(Shown("MainUI/btn_Daily")) << day.Text();
  }

  // The next day: offered again, and playing it makes a streak of two.
  StartOn(kDay.Next());
  ASSERT_TRUE(Shown("MainUI/btn_Daily"));
  EXPECT_EQ(TextOf("MainUI/txt_Daily"), "DAILY x1");
  Tap("MainUI/btn_Daily");
  EXPECT_EQ(Saved().streak, 2);
  EXPECT_EQ(Saved().daysPlayed, 2);
}

TEST_F(Daily, RestartingTheDailyStageLeavesForTheMapWithoutASecondTry) {
  StartOn(kDay);
  ASSERT_TRUE(Shown("MainUI/btn_Daily"));
  Tap("MainUI/btn_Daily");
  Seconds(3);
  Tap("btn_Pause");
  Tap("btn_RestartStage");
  Frames(5);
  EXPECT_TRUE(Shown("MainUI"));
  EXPECT_FALSE(Shown("MainUI/btn_Daily"));
  EXPECT_EQ(Saved().lastHearts, -1) << "a day left unfinished has no result";
}

}  // namespace
