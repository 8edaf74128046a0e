// The daily delivery played through the menu, frame by frame: the map offers the day's
// stage once the bot has proven it, its window tells the day before it is chosen, a
// win pays once, leaving asks first, a day played shows as done and is never offered
// again, not even with the clock set back, and the next day continues the streak.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "MenuTestSupport.hpp"
#include "app/StageModel.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/StageTools.hpp"
#include "data/StringTools.hpp"
#include "engine/Canvas.hpp"
#include "engine/Json.hpp"
#include "engine/Time.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "ui/MainUI.hpp"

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
  // Opens the day's window from the map and plays it.
  void Play() {
    Tap("MainUI/btn_Daily");
    Tap("DailyWindow/btn_Play");
  }
  bool DailyDone() const {
    return MainUI::Instance()->ShownDaily() == MainUI::DailyLook::Done && Shown("img_DailyDone");
  }
  // Presses `path` `dx`, `dy` screen pixels off its centre.
  void TapOff(const std::string& path, float dx, float dy) {
    auto centre = engine::ScreenCenterOf(Find(path));
    ASSERT_TRUE(centre) << path;
    engine::Vec2 at{centre->x + dx, centre->y + dy};
    platform->Inject({engine::PlatformEvent::Type::PointerDown, 0, at});
    Frames(1);
    platform->Inject({engine::PlatformEvent::Type::PointerUp, 0, at});
    Frames(1);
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
  Play();
  auto& game = *GameCtl::Instance();
  ASSERT_TRUE(game.currentStageData);
  StageItem proved = *verdict.stage;
  // It pays like the stage the player plays next: stage 1 for a new player.
  proved.coin = StageTools::Instance().GetStageItem(1)->coin;
  proved.coins = StageTools::Instance().GetStageItem(1)->coins;
  EXPECT_EQ(engine::json::ToJson(*game.currentStageData), engine::json::ToJson(proved))
      << "the map plays the stage the bot proved";
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), gold) << "the daily delivery costs nothing";
  EXPECT_EQ(Saved().lastDay, "2027-02-01") << "the day counts as played once begun";

  WinWith(2);
  Seconds(3);
  ASSERT_TRUE(Shown("btn_WinHome"));
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), gold + proved.coins[2]);
  EXPECT_EQ(Saved().lastHearts, 2);
  EXPECT_EQ(Saved().daysWon, 1);
  EXPECT_EQ(PlayerDataCtl::Instance().GetCurrentStage(), -1) << "the map's progress is untouched";
  Tap("btn_WinHome");
  Frames(5);
  EXPECT_TRUE(DailyDone()) << "played today: shown as done, not gone";
  EXPECT_EQ(TextOf("MainUI/txt_Daily"), "DONE x1");
  Tap("MainUI/btn_Daily");
  EXPECT_FALSE(Shown("DailyWindow")) << "a day played opens nothing to play";
  EXPECT_EQ(TextOf("txt_TxtMode"), StringTools::Instance().Text(text_key::kDailyDoneTip));

  // The same day again after a restart, and the clock set back a day: done, never offered.
  for (LocalDay day : {kDay, LocalDay{2027, 1, 31}}) {
    StartOn(day);
    EXPECT_TRUE(DailyDone()) << day.Text();
    Tap("MainUI/btn_Daily");
    EXPECT_FALSE(Shown("DailyWindow")) << day.Text();
  }
  EXPECT_EQ(TextOf("MainUI/txt_Daily"), "DONE") << "a clock set back ends the streak";

  // The next day: offered again, and playing it makes a streak of two.
  StartOn(kDay.Next());
  ASSERT_TRUE(Shown("MainUI/btn_Daily"));
  EXPECT_FALSE(DailyDone());
  EXPECT_EQ(TextOf("MainUI/txt_Daily"), "DAILY x1");
  Play();
  EXPECT_EQ(Saved().streak, 2);
  EXPECT_EQ(Saved().daysPlayed, 2);
  Seconds(3);
  Tap("btn_Pause");
  Tap("btn_QuitStage");
  Tap("LeaveWindow/btn_Leave");
  Frames(5);
  EXPECT_TRUE(DailyDone());
  EXPECT_EQ(TextOf("MainUI/txt_Daily"), "DONE x2");
}

TEST_F(Daily, TheWindowTellsTheDayAndCloseLeavesItUnplayed) {
  screenAtStart = {390, 844};
  StartOn(kDay);
  ASSERT_TRUE(Shown("MainUI/btn_Daily"));
  const auto verdict = DailyDelivery::Instance().Prove(kDay);
  ASSERT_TRUE(verdict.stage);
  const StageItem& stage = *verdict.stage;

  Tap("MainUI/btn_Daily");
  ASSERT_TRUE(Shown("DailyWindow"));
  EXPECT_FALSE(GameCtl::Instance()->currentStageData) << "nothing starts before Play";
  EXPECT_EQ(TextOf("DailyWindow/txt_StageName"), "Daily Delivery");
  EXPECT_EQ(TextOf("DailyWindow/txt_Target"),
            "Deliver " + std::to_string(stage.minNum) + " parcels");
  EXPECT_EQ(TextOf("DailyWindow/txt_CarNum"), std::to_string(stage.baseIDArr.size()) + " cars");
  EXPECT_EQ(TextOf("DailyWindow/txt_TotalNum"), std::to_string(stage.totalNum) + " parcels");
  const auto* shape = BaseBlockDataTools::Instance().GetBaseBlockDataItem(stage.forbiddenID);
  ASSERT_TRUE(shape);
  EXPECT_EQ(TextOf("DailyWindow/txt_Limit"),
            StringTools::Instance().Row(
                "forbidden", shape->blockType,
                ForbiddenTools::Instance().GetForbiddenItem(shape->blockType)->msg));
  // The most it pays: stage 1's three-heart win, the stage a new player plays next.
  EXPECT_EQ(TextOf("DailyWindow/txt_Reward"),
            "Up to " + std::to_string(StageTools::Instance().GetStageItem(1)->coins[3]) + " gold");
  EXPECT_EQ(TextOf("DailyWindow/Once"), "One try today: leaving counts as played.");
  // A press beside the drawn cross, in the corner of its fingertip's square, closes it.
  TapOff("DailyWindow/btn_Close", 23, -23);
  EXPECT_FALSE(Shown("DailyWindow"));
  EXPECT_FALSE(GameCtl::Instance()->currentStageData);
  EXPECT_FALSE(std::filesystem::exists(SaveFolder() / "Daily.json")) << "the day is not played";
  EXPECT_EQ(MainUI::Instance()->ShownDaily(), MainUI::DailyLook::Offered);
  EXPECT_FALSE(Shown("img_DailyDone"));

  // Opened again, Play starts the day's stage.
  Play();
  ASSERT_TRUE(GameCtl::Instance()->currentStageData);
  EXPECT_EQ(GameCtl::Instance()->currentStageData->id, DailyDelivery::kStageID);
  EXPECT_TRUE(Shown("StageUI"));
  EXPECT_EQ(Saved().lastDay, "2027-02-01");
}

TEST_F(Daily, TheButtonAndTheWindowSpeakTheLanguageChosenInTheSettings) {
  StartOn(kDay);
  ASSERT_EQ(TextOf("MainUI/txt_Daily"), "DAILY");
  Tap("MainUI/btn_Settings");
  Tap("SettingsWindow/btn_Language");
  Tap("SettingsWindow/btn_OK");
  Frames(1);
  EXPECT_EQ(TextOf("MainUI/txt_Daily"), "每日");
  Tap("MainUI/btn_Daily");
  ASSERT_TRUE(Shown("DailyWindow"));
  EXPECT_EQ(TextOf("DailyWindow/txt_StageName"), "每日配送");
  EXPECT_EQ(TextOf("DailyWindow/txt_Reward"),
            "最多可得" + std::to_string(StageTools::Instance().GetStageItem(1)->coins[3]) + "金币");
  EXPECT_EQ(TextOf("DailyWindow/btn_Play/Label"), "开始");
}

TEST_F(Daily, LeavingAsksFirstAndKeepPlayingGoesOn) {
  screenAtStart = {390, 844};
  StartOn(kDay);
  Play();
  Seconds(3);
  auto& game = *GameCtl::Instance();
  Tap("btn_Pause");
  Tap("btn_QuitStage");
  ASSERT_TRUE(Shown("LeaveWindow")) << "leaving asks first";
  EXPECT_FALSE(Shown("PauseWindow"));
  EXPECT_EQ(app->TimeScale(), 0) << "the stage stands still while it asks";
  Tap("LeaveWindow/btn_Stay");
  EXPECT_FALSE(Shown("LeaveWindow"));
  EXPECT_EQ(app->TimeScale(), 1);
  const double resumed = engine::Time().time;
  Seconds(1);
  EXPECT_GT(engine::Time().time - resumed, 0.9) << "the stage runs on";
  ASSERT_TRUE(game.currentStageData);
  EXPECT_EQ(game.currentStageData->id, DailyDelivery::kStageID);
  EXPECT_EQ(game.currentStep, ParveloGameStpe::Puzzle) << "still playing";
  EXPECT_TRUE(Shown("StageUI"));

  // Restarting asks the same; Leave goes to the map, the day played and unfinished.
  Tap("btn_Pause");
  Tap("btn_RestartStage");
  ASSERT_TRUE(Shown("LeaveWindow"));
  Tap("LeaveWindow/btn_Leave");
  Frames(5);
  EXPECT_TRUE(Shown("MainUI"));
  EXPECT_FALSE(game.currentStageData && Shown("StageUI"));
  EXPECT_TRUE(DailyDone());
  EXPECT_EQ(Saved().lastHearts, -1) << "a day left unfinished has no result";
}

}  // namespace
