// The menu screens played through, frame by frame, with presses on their buttons: the
// stage map of a new player, paying to start a stage, results, pause and navigation,
// the timed reward, and progress kept across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "MenuTestSupport.hpp"
#include "ads/AdsCtl.hpp"
#include "data/GameSettingTools.hpp"
#include "data/StageTools.hpp"
#include "data/StringTools.hpp"
#include "engine/Application.hpp"
#include "engine/Canvas.hpp"
#include "engine/Json.hpp"
#include "engine/RectTransform.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/ReportWindow.hpp"
#include "progress/TimeRewordCtl.hpp"
#include "stage/GameCtl.hpp"
#include "ui/GoldCounter.hpp"
#include "ui/MainUI.hpp"
#include "ui/StageUI.hpp"
#include "ui/StageWindow.hpp"

using namespace std::chrono_literals;

namespace {

// A save has to be written before `Start()`, because the tests then expect the running game to
// hold these values.
void WriteSave(const std::filesystem::path& folder, const std::string& file,
               const std::string& text) {
  testing_support::WriteFile(folder, file, text);
}

// A player who has had the starting gold, with `gold` now and the given results.
void ReturningPlayer(const std::filesystem::path& folder, std::int64_t gold,
                     const std::string& stageData = "{}", std::int64_t xp = 0) {
  // The text is joined by hand, so `stageData` must already be a JSON object such as `{"1":3}`,
  // keyed by stage number with the hearts won as value. `isGetInitGuid` is true so that the
  // starting gold is not granted on top of `gold`. `lastGetTimeReword` is midnight UTC on 1
  // January 2026, the moment from which a timed reward is counted.
  WriteSave(folder, "PlayerData.json",
            R"({"stageData":)" + stageData + R"(,"passGuides":{"0":true},"getChapterBox":{},)" +
                R"("isShowPhone":true,"showTime":"2026-01-01T00:00:00+00:00","totalXP":)" +
                std::to_string(xp) +
                R"(,"lastGetTimeReword":"2026-01-01T00:00:00+00:00","isGetInitGuid":true})");
  // Item 50002 is the gold. `num` goes in as a bare number, which is the form the tests read back
  // from the saved file.
  WriteSave(folder, "Knapsack.json",
            R"([{"id":50002,"name":"Gold","num":)" + std::to_string(gold) + R"(,"desc":""}])");
}

// Builds the `stageData` object for stages 1 to `upTo`, three hearts each: `AllPassed(2)` gives
// `{"1":3,"2":3}` and `AllPassed(0)` gives `{}`. A comma goes in front of each entry but the
// first, so the result stays valid JSON.
std::string AllPassed(int upTo) {
  std::string s = "{";
  for (int i = 1; i <= upTo; ++i) s += (i > 1 ? "," : "") + ("\"" + std::to_string(i) + "\":3");
  return s + "}";
}

// Shared steps for the menu tests. The helpers reach the game through its singletons, so they may
// be used only between `Start()` and `Stop()`. After `Stop()` a test has to read the save files
// instead.
class Menu : public menu_test::Screens {
 protected:
  // The balance held by the game, which changes the moment gold is paid. The counter on the menu
  // follows later, so tests compare the two separately.
  std::int64_t Gold() const { return KnapsackCtl::Instance().GetGold(); }
  GameCtl& Game() const { return *GameCtl::Instance(); }

  // Opens the stage from the map and pays for it.
  void StartFromMap(const std::string& point) {
    // A locked stage opens no window, so the stage must be open in the save. The ASSERT leaves
    // this helper alone and not the test that called it. Nothing here checks that the stage began:
    // with too little gold the last press gives a tip, as `EntryCost` relies on.
    Tap(point + "/StageSlot");
    ASSERT_TRUE(Shown("StageWindow"));
    Tap("btn_StartStage");
  }

  // The stage as the stage controller ends a win: result saved, spawning stopped,
  // then the report. `xp` replaces the stage's experience for this result.
  void Win(std::int32_t hearts, std::int32_t xp) {
    // Needs a stage already loaded, which is why callers let about 2.5 seconds pass after starting
    // one. `hearts` picks the gold, as `coins[hearts]`, and `xp` decides how many level-ups
    // follow; 0 keeps the gold sums free of level rewards.
    auto& game = Game();
    ASSERT_TRUE(game.currentStageData);
    game.currentStageData->xp = xp;
    game.currentHp = hearts;
    // Spawning stops and the step becomes `Win` before the report opens, so play does not go on
    // behind it while the tests let seconds pass.
    game.isStartLoadBlock = false;
    game.currentStep = ParveloGameStpe::Win;
    // The result is saved before the report is shown, so the report's next-stage button and the
    // map already count this win.
    PlayerDataCtl::Instance().PassStage(game.currentStageData->id, hearts);
    StageUI::Instance()->ShowReportWindow(ReportType::Win);
    // One frame lets the report appear. The waits in the tests count from here, so the payout
    // after one second is still ahead when this returns.
    Frames(1);
  }
};

// Start with an empty save folder, so both files checked below are the game's own work.
TEST_F(Menu, ANewPlayerStartsWithGoldAndOnlyTheFirstStageOpen) {
  Start();
  // Taken from the settings table, so a changed starting amount does not break the test.
  auto initGold = GameSettingTools::Instance().InitGold();
  EXPECT_EQ(Gold(), initGold);
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(initGold));
  EXPECT_EQ(TextOf("MainUI/txt_Level"), "1");
  EXPECT_EQ(TextOf("MainUI/txt_Name"), "Trainee I");

  // Both files are there in their exact form; the grant is recorded.
  auto player = menu_test::ReadText(SaveFolder() / "PlayerData.json");
  // Compared as whole text: key order, spacing and the set of fields all count. Adding or renaming
  // a saved field fails here and calls for a decision about older saves. The two times also show
  // that the virtual clock starts at midnight UTC on 1 January 2026.
  EXPECT_EQ(player, R"({"stageData":{},"passGuides":{},"getChapterBox":{},"isShowPhone":true,)"
                    R"("showTime":"2026-01-01T00:00:00+00:00","totalXP":0,)"
                    R"("lastGetTimeReword":"2026-01-01T00:00:00+00:00","isGetInitGuid":true})");
  auto bag = engine::json::Parse(menu_test::ReadText(SaveFolder() / "Knapsack.json"));
  // The pointer-like result is tested before it is used, since a failed parse gives nothing to
  // dereference. One entry means that gold is the sole item in a new bag.
  ASSERT_TRUE(bag && bag->is_array() && bag->size() == 1);
  EXPECT_EQ((*bag)[0]["id"], 50002);
  EXPECT_EQ((*bag)[0]["num"], initGold);

  // The map: stage 1 is next with three empty hearts, the others are locked.
  EXPECT_EQ(TextOf("MainUI/txt_ChapterName"), "Town Depot");
  EXPECT_TRUE(Shown("con_Point01/StageSlot/con_Now"));
  EXPECT_FALSE(Shown("con_Point01/StageSlot/con_Lock"));
  // `con_Heart` is the empty frame and `img_IconHP` the filled heart on it, so a stage that is
  // open but not won shows the first without the second.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(Shown("con_Point01/StageSlot/con_Heart" + std::to_string(i)));
    EXPECT_FALSE(Shown("con_Point01/StageSlot/img_IconHP" + std::to_string(i)));
  }
  for (int p = 2; p <= 10; ++p) {
    // Pads to two digits, as the points are named: 2 gives `con_Point02`, 10 gives `con_Point10`.
    std::string point = "con_Point" + std::string(p < 10 ? "0" : "") + std::to_string(p);
    EXPECT_TRUE(Shown(point + "/StageSlot/con_Lock")) << point;
    EXPECT_FALSE(Shown(point + "/StageSlot/con_Heart1")) << point;
  }
  EXPECT_FALSE(Shown("con_TimeReward")) << "no time has passed";

  // Ten stages in the chapter at three hearts each make the 30.
  EXPECT_EQ(TextOf("MainUI/txt_ChapterProgress"), "0/10 stages  ♥ 0/30");

  // A locked stage opens nothing but says what opens it, and shows its number.
  EXPECT_EQ(TextOf("con_Point02/StageSlot/txt_LockID"), "2");
  Tap("con_Point02/StageSlot");
  EXPECT_FALSE(Shown("StageWindow"));
  EXPECT_EQ(TextOf("txt_TxtMode"), "Finish stage 1 to unlock stage 2");
  EXPECT_FALSE(Shown("btn_PrevChapter"));
  Tap("btn_NextChapter");
  EXPECT_EQ(TextOf("MainUI/txt_ChapterName"), "City Express");
  // Point names repeat in each chapter, so after the switch `con_Point01` means the eleventh stage
  // and no longer the first.
  EXPECT_TRUE(Shown("con_Point01/StageSlot/con_Lock")) << "stage 11";
  Tap("btn_PrevChapter");
  EXPECT_TRUE(Shown("con_Point01/StageSlot/con_Now"));
}

// Opens the window in two languages, closes it, then starts the stage, and checks that gold moves
// at the last step and not before.
TEST_F(Menu, TheStageWindowShowsTheStageAndStartingPaysItsCost) {
  Start();
  std::int64_t before = Gold();
  Tap("con_Point01/StageSlot");
  ASSERT_TRUE(Shown("StageWindow"));
  const StageItem& stage = *StageTools::Instance().GetStageItem(1);
  EXPECT_EQ(TextOf("StageWindow/txt_StageName"), stage.name);
  EXPECT_EQ(TextOf("StageWindow/txt_Target"),
            "Deliver " + std::to_string(stage.minNum) + " parcels");
  // The singular text below holds only for a stage with one car, so the table is checked first. If
  // stage 1 ever gets a second car, this line tells why.
  ASSERT_EQ(stage.baseIDArr.size(), 1u);
  EXPECT_EQ(TextOf("StageWindow/txt_CarNum"), "1 car") << "one of a thing is not counted as many";
  // In Chinese the window speaks Chinese only.
  StringTools::Instance().SetLanguage("zh");
  // The window is closed and opened again after the change of language, so that the texts read
  // below are those of a window opened in Chinese.
  Tap("StageWindow/btn_Close");
  Tap("con_Point01/StageSlot");
  ASSERT_TRUE(Shown("StageWindow"));
  EXPECT_EQ(TextOf("StageWindow/txt_StageName"), "第一单");
  EXPECT_EQ(TextOf("StageWindow/btn_StartStage/Label"), "开始");
  EXPECT_EQ(TextOf("StageWindow/txt_Target"), "送出" + std::to_string(stage.minNum) + "个快递");
  EXPECT_EQ(TextOf("StageWindow/txt_CarNum"), "1辆");
  EXPECT_EQ(TextOf("StageWindow/txt_TotalNum"), std::to_string(stage.totalNum) + "件");
  EXPECT_EQ(TextOf("StageWindow/txt_StageCost"), std::to_string(stage.cost));
  EXPECT_TRUE(Shown("StageWindow/img_ForbiddenIcon"));
  // Only its presence is checked, since the wording depends on which goods the stage forbids.
  EXPECT_NE(TextOf("StageWindow/txt_Limit"), "");

  // Closing costs nothing; starting pays and switches to the stage.
  Tap("StageWindow/btn_Close");
  EXPECT_FALSE(Shown("StageWindow"));
  StartFromMap("con_Point01");
  EXPECT_FALSE(Shown("StageWindow"));
  EXPECT_EQ(Gold(), before - stage.cost);
  EXPECT_FALSE(Shown("MainUI"));
  // Needed before the `id` is read, as there is no stage data until a stage has been started.
  ASSERT_TRUE(Game().currentStageData);
  EXPECT_EQ(Game().currentStageData->id, 1);
  auto bag = engine::json::Parse(menu_test::ReadText(SaveFolder() / "Knapsack.json"));
  EXPECT_EQ((*bag)[0]["num"], before - stage.cost) << "paid and saved";
}

// One balance to try against stage 1's cost, and whether it should be enough.
struct GoldCase {
  std::int64_t gold;
  bool starts;
};

// Joins the menu helpers with a parameter, so each `TEST_P` of this suite runs once for each
// `GoldCase` listed below.
class EntryCost : public Menu, public ::testing::WithParamInterface<GoldCase> {};

// Tests the boundary: 10 gold against a cost of 10 starts the stage and leaves 0, while 9 starts
// nothing and stays 9.
TEST_P(EntryCost, GoldEqualToTheCostIsEnoughAndLessOpensTheAdvertisement) {
  ReturningPlayer(SaveFolder(), GetParam().gold);
  Start();
  StartFromMap("con_Point01");
  if (GetParam().starts) {
    EXPECT_EQ(Gold(), 0);
    EXPECT_FALSE(Shown("MainUI"));
    EXPECT_FALSE(Shown("AdsWindow"));
  } else {
    EXPECT_EQ(Gold(), GetParam().gold) << "nothing is paid";
    // A tip says why first; then the free-gold window takes the stage window's
    // place, so only one window and one close button show.
    EXPECT_EQ(TextOf("txt_TxtMode"), StringTools::Instance().Text(text_key::kNotEnoughGold));
    // Checked at once after the press, so an offer that skips its delay and covers the tip would
    // fail here.
    EXPECT_FALSE(Shown("AdsWindow"));
    // The extra tenth of a second carries the test past the delay without relying on the exact
    // frame.
    Seconds(StageWindow::kTipBeforeAdsSeconds + 0.1);
    EXPECT_TRUE(Shown("AdsWindow"));
    EXPECT_FALSE(Shown("StageWindow"));
    EXPECT_FALSE(Game().currentStageData);
  }
}

// Stage 1 costs 10.
INSTANTIATE_TEST_SUITE_P(Stage1, EntryCost,
                         ::testing::Values(GoldCase{10, true}, GoldCase{9, false}));

TEST_F(Menu, TheFreeGoldOfferIsDroppedWhenACheaperStageStartsBeforeIt) {
  // With 15 gold stage 2 is out of reach and stage 1 is not, and stage 2 must be open for its
  // button to lead to the window at all.
  ReturningPlayer(SaveFolder(), 15, R"({"1":3})");  // stage 2 costs 20, stage 1 costs 10
  Start();
  StartFromMap("con_Point02");
  EXPECT_EQ(TextOf("txt_TxtMode"), StringTools::Instance().Text(text_key::kNotEnoughGold));
  StartFromMap("con_Point01");  // quicker than the offer
  ASSERT_TRUE(Game().currentStageData);
  // Waits two seconds beyond the moment the offer was due, so one that is merely late would be
  // caught too.
  Seconds(StageWindow::kTipBeforeAdsSeconds + 2);
  EXPECT_FALSE(Shown("AdsWindow")) << "the offer was meant for the map";
  EXPECT_TRUE(Shown("StageUI"));
  EXPECT_EQ(Game().currentStageData->id, 1);
  // 15 less stage 1's cost of 10; the refused try at stage 2 took nothing.
  EXPECT_EQ(Gold(), 5);
  // A time scale of 1 shows that no window has halted the stage.
  EXPECT_EQ(app->TimeScale(), 1);
}

TEST_F(Menu, AWinPaysTheGoldOfItsHeartsAfterASecondAndEveryLevelReached) {
  // Levels of the shipped table: 40 to level 2 (reward 40), 55 more to level 3
  // (reward 60), then 76. The player has 20; the win brings 100: two boundaries.
  ReturningPlayer(SaveFolder(), 500, "{}", 20);
  Start();
  StartFromMap("con_Point01");
  Seconds(2.5);
  // A reference into the current stage's data, usable while that stage stays loaded. The array is
  // indexed by hearts, so `coins[2]` is the gold for a win with two.
  const auto& coins = Game().currentStageData->coins;
  Win(2, 100);

  EXPECT_TRUE(Shown("con_Win"));
  EXPECT_FALSE(Shown("con_Lose"));
  EXPECT_FALSE(Shown("con_Public"));
  // Experience is added as each bar animation ends, so the report opens on the old level although
  // the win is already saved.
  EXPECT_EQ(TextOf("ReportWindow/txt_Level"), "1");
  EXPECT_EQ(TextOf("ReportWindow/txt_Exp"), "20/40")
      << "the bar starts at half of level 1: 20 of its 40";
  // The waits add up from the moment the report opens: 0.8 s is before the gold, 1.2 s after it,
  // then 2.2, 4.2 and 6.4 s each fall just after one of the three 2 s bar animations. Changing one
  // wait moves all the later checks.
  Seconds(0.8);
  EXPECT_EQ(Gold(), 490) << "not before the second";
  Seconds(0.4);
  EXPECT_TRUE(Shown("con_Public"));
  EXPECT_EQ(TextOf("txt_PassCoin"), std::to_string(coins[2]));
  EXPECT_EQ(Gold(), 490 + coins[2]);

  Seconds(1.0);  // the first bar animation (2 s) has filled the bar
  // The first animation adds 20, from 20 up to the boundary at 40. The second adds 55 up to 95,
  // and the last the remaining 25 of the 100, up to 120.
  EXPECT_EQ(PlayerDataCtl::Instance().GetPlayerXP(), 40);
  EXPECT_EQ(TextOf("ReportWindow/txt_Level"), "2");
  EXPECT_TRUE(Shown("con_CoinLevelUp"));
  EXPECT_EQ(TextOf("txt_LevelUpCoin"), "40");
  // 490 is the 500 from the save less the 10 paid to start. The reward for level 2 comes as its
  // boundary is crossed, not at the end of the whole count.
  EXPECT_EQ(Gold(), 490 + coins[2] + 40);

  Seconds(2.0);
  EXPECT_EQ(PlayerDataCtl::Instance().GetPlayerXP(), 95);
  EXPECT_EQ(TextOf("ReportWindow/txt_Level"), "3");
  EXPECT_EQ(TextOf("txt_LevelUpCoin"), "60");
  EXPECT_EQ(Gold(), 490 + coins[2] + 40 + 60);

  Seconds(2.2);  // the last animation, inside level 3, adds the rest
  EXPECT_EQ(PlayerDataCtl::Instance().GetPlayerXP(), 120);
  EXPECT_EQ(TextOf("ReportWindow/txt_Exp"), "25/76") << "25 of level 3's 76, as the bar shows";
  auto saved = menu_test::ReadText(SaveFolder() / "PlayerData.json");
  // Two hearts for stage 1, and the full experience, are in the file as well as in memory.
  EXPECT_NE(saved.find(R"("stageData":{"1":2})"), std::string::npos);
  EXPECT_NE(saved.find(R"("totalXP":120)"), std::string::npos);
  EXPECT_EQ(Gold(), 490 + coins[2] + 100) << "and nothing twice";
}

TEST_F(Menu, ALossPaysTheGoldForNoHeartsAndNoExperience) {
  ReturningPlayer(SaveFolder(), 500, "{}", 20);
  Start();
  StartFromMap("con_Point01");
  Seconds(2.5);
  // Copied as a number before the stage ends. Index 0 is the gold for no hearts.
  std::int64_t coin0 = Game().currentStageData->coins[0];
  // The only car is sent away (the player confirms it): the stage is lost when it has left.
  Tap("btn_ChangeNext");
  Tap("ConfirmWindow/btn_Send");
  // Polls in half-second steps for up to ten seconds, since the time the car needs to leave is not
  // fixed here. If the loss never comes, the ASSERT after the loop reports it.
  for (int i = 0; i < 20 && !Shown("con_Lose"); ++i) Seconds(0.5);
  ASSERT_TRUE(Shown("con_Lose"));
  EXPECT_FALSE(Shown("con_Win"));
  EXPECT_FALSE(Shown("con_CoinLevelUp"));
  EXPECT_EQ(TextOf("ReportWindow/txt_Level"), "1");
  Seconds(1.1);
  EXPECT_EQ(TextOf("txt_PassCoin"), std::to_string(coin0));
  EXPECT_EQ(Gold(), 490 + coin0);
  // Long enough for a bar animation to have finished, so experience given by mistake would show in
  // the next check.
  Seconds(3);
  EXPECT_EQ(PlayerDataCtl::Instance().GetPlayerXP(), 20);
  // -1 means no result at all, which differs from a result of 0 hearts: a lost stage is not
  // recorded as passed.
  EXPECT_EQ(PlayerDataCtl::Instance().GetStageStar(1), -1);
}

TEST_F(Menu, PauseRestartsOrQuitsWithTimeRunningAndGoldUnchanged) {
  ReturningPlayer(SaveFolder(), 500);
  Start();
  StartFromMap("con_Point01");
  Seconds(2.5);
  // Hides the fixture's pointer of the same name behind a reference, so that the checks below read
  // `app.TimeScale()`.
  auto& app = *this->app;

  Tap("btn_Pause");
  ASSERT_TRUE(Shown("PauseWindow"));
  // Game time stops at scale 0. Both ways out of the window checked below, restarting and
  // quitting, must set it back to 1, or the next screen would stand still.
  EXPECT_EQ(app.TimeScale(), 0);
  Tap("btn_ContinueStage");
  EXPECT_FALSE(Shown("PauseWindow"));
  EXPECT_EQ(app.TimeScale(), 1);

  Tap("btn_Pause");
  Tap("btn_RestartStage");
  EXPECT_FALSE(Shown("PauseWindow"));
  EXPECT_EQ(app.TimeScale(), 1);
  EXPECT_EQ(Gold(), 490) << "a restart is free";
  EXPECT_EQ(Game().currentStageData->id, 1);
  // Lets the restarted stage get going before the next press on the pause button.
  Seconds(2.5);

  Tap("btn_Pause");
  Tap("btn_QuitStage");
  EXPECT_TRUE(Shown("MainUI"));
  EXPECT_EQ(app.TimeScale(), 1);
  EXPECT_EQ(Gold(), 490) << "the cost paid is not returned";
  double before = app.Time().time;
  Seconds(1);
  // The clock is measured as well as the scale. The tolerance of 0.05 s is three frames of 1/60 s.
  EXPECT_NEAR(app.Time().time - before, 1.0, 0.05) << "game time runs in the menu";
}

TEST_F(Menu, TheReportButtonsRestartForFreeOrGoHome) {
  ReturningPlayer(SaveFolder(), 5000, AllPassed(4));
  Start();
  StartFromMap("con_Point01");
  Seconds(2.5);
  Win(3, 0);
  // Pressed before the report's one second is over, so the gold is still owed when its window goes
  // away.
  Tap("btn_WinRestart");
  EXPECT_FALSE(Shown("ReportWindow"));
  Seconds(1.2);
  EXPECT_EQ(Gold(), 5000 - 10 + StageTools::Instance().GetStageItem(1)->coins[3])
      << "restarting pays no cost; the result's gold still comes";
  // Lets the restarted stage load, because `Win` needs its data to be there.
  Seconds(1.5);
  Win(3, 0);
  // Read while the second win's gold is still unpaid, so the growth checked below is that payment
  // alone.
  std::int64_t before = Gold();
  Tap("btn_WinHome");
  EXPECT_TRUE(Shown("MainUI"));
  EXPECT_FALSE(Shown("StageWindow"));
  EXPECT_FALSE(Game().currentStageBoards.size()) << "the stage was cleared";
  Seconds(1.2);
  EXPECT_GT(Gold(), before) << "the result's gold comes after the player left";
  Seconds(GoldCounter::kFlightSeconds + GoldCounter::kCountSeconds + 0.1);
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(Gold())) << "and the menu shows it";
}

// How far the player has come, and whether the way to the next stage shows a video.
struct NextCase {
  int passed;       // stages 1..passed are passed; stage 1 is replayed
  bool advertised;  // a full-screen video follows the button
};

class NextStage : public Menu, public ::testing::WithParamInterface<NextCase> {};

// Stage 1 is replayed, yet the window that opens belongs to the stage after the highest one
// passed: stage 5 when four are passed, stage 6 when five are. The video is loaded and ready in
// both cases, so its absence in the first is a choice of the game and not a missing advert.
TEST_P(NextStage, OpensTheWindowAfterTheHighestPassedStage_FromStageFiveWithAnAdvertisement) {
  ReturningPlayer(SaveFolder(), 5000, AllPassed(GetParam().passed));
  Start();
  ASSERT_TRUE(AdsCtl::Instance()) << "the scene has no advertising controller (AdsCtl)";
  ads->FinishInit(true);
  Frames(2);
  // Three slots ask for an advert once the SDK is ready: gold, timed reward and full-screen, in
  // that order. The tests pick a slot by its place in this list, so a change of order breaks them.
  ASSERT_EQ(ads->Requests().size(), 3u);
  auto fullScreen = ads->SucceedLoad(ads->Requests()[2].slot.codeId);
  ASSERT_TRUE(fullScreen);
  Frames(2);
  Tap("btn_NextChapter");
  Tap("btn_PrevChapter");  // back to the first chapter, whatever the map opened at
  StartFromMap("con_Point01");
  Seconds(2.5);
  Win(3, 0);
  Seconds(1.2);  // the report pays its gold
  Tap("btn_WinNext");
  EXPECT_TRUE(Shown("MainUI"));
  ASSERT_TRUE(Shown("StageWindow"));
  EXPECT_EQ(TextOf("StageWindow/txt_StageName"),
            StageTools::Instance().GetStageItem(GetParam().passed + 1)->name);
  // The gold the report paid counts up on the menu first; the video waits for it.
  EXPECT_TRUE(Shown("FlyingCoin"));
  EXPECT_FALSE(fullScreen->Shown());
  // The sum of the coins' flight, the counting up and the pause for seeing the result, with a
  // little over. The same wait is used for both cases, so the one without a video is given the
  // same chance to show it.
  Seconds(GoldCounter::kFlightSeconds + GoldCounter::kCountSeconds + MainUI::kRewardSeenPause +
          0.1);
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(Gold()));
  EXPECT_EQ(fullScreen->Shown(), GetParam().advertised);
  // The mask that holds back presses must be gone again, with or without a video.
  EXPECT_FALSE(Shown("controlMask"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NextStage,
                         ::testing::Values(NextCase{4, false}, NextCase{5, true}));

// With 59 stages passed, stage 60 is next: the tenth point of the sixth chapter. Winning it leaves
// nothing to open a window for.
TEST_F(Menu, TheNextStageButtonAfterTheLastStageGoesHomeWithoutAnAdvertisement) {
  ReturningPlayer(SaveFolder(), 5000, AllPassed(59));
  Start();
  EXPECT_EQ(TextOf("MainUI/txt_ChapterName"), "Night Market") << "the map opens at stage 60";
  StartFromMap("con_Point10");
  Seconds(2.5);
  Win(1, 0);
  Tap("btn_WinNext");
  EXPECT_TRUE(Shown("MainUI"));
  EXPECT_FALSE(Shown("StageWindow"));
  for (auto& video : ads->Videos()) EXPECT_FALSE(video->Shown());
  EXPECT_TRUE(Shown("con_Point10/StageSlot/img_IconHP1"));
  EXPECT_FALSE(Shown("con_Point10/StageSlot/img_IconHP2")) << "the last win left one heart";
  EXPECT_FALSE(Shown("con_Now")) << "no stage is left to play next";
}

TEST_F(Menu, AStageWithoutForbiddenGoodsShowsNoRule) {
  ReturningPlayer(SaveFolder(), 500, AllPassed(1));
  Start();
  // Changes the table in memory after `Start()` and before the window opens. `rows` and `stage2`
  // are references so that the change reaches the row the window reads, and stage 2 must exist, as
  // the search result is used directly.
  auto& rows = StageTools::Instance().stageItems;
  auto& stage2 = *std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.id == 2; });
  // Both fields are cleared, the map of hazards and the forbidden shape, where -1 stands for none.
  stage2.hazardIdMap.clear();
  stage2.forbiddenID = -1;
  Tap("con_Point02/StageSlot");
  ASSERT_TRUE(Shown("StageWindow"));
  EXPECT_FALSE(Shown("StageWindow/txt_Limit"));
  EXPECT_FALSE(Shown("StageWindow/img_ForbiddenIcon"));
  EXPECT_EQ(TextOf("StageWindow/txt_StageName"), stage2.name);
}

// The file is cut off in the middle of a key, as a broken write would leave it, and is put there
// before the game starts.
TEST_F(Menu, ADamagedSaveIsKeptAsideAndThePlayerIsToldAndStartsAfresh) {
  testing_support::WriteFile(SaveFolder(), "PlayerData.json", R"({"stageData":{"1":3},"tot)");
  Start();
  // The copy must hold the very same text, so nothing of the player's data is lost by starting
  // afresh.
  EXPECT_EQ(menu_test::ReadText(SaveFolder() / "PlayerData.json.damaged-1"),
            R"({"stageData":{"1":3},"tot)");
  EXPECT_TRUE(Shown("MainUI"));
  EXPECT_TRUE(Shown("con_Point01/StageSlot/con_Now")) << "a fresh start";
  EXPECT_TRUE(Shown("TipsContainer/TipsWindow")) << "the player is told";
  // The starting gold is granted again, since the damaged file can no longer tell that it was
  // given.
  EXPECT_EQ(Gold(), GameSettingTools::Instance().InitGold());
}

TEST_F(Menu, ASaveTheDiskRefusesIsToldOnceAndTriedAgainUntilOneWorks) {
  // The disk refuses the player's file: its temporary name is taken by a folder.
  const auto blocker = SaveFolder() / "PlayerData.json.tmp";
  // A file cannot be written under a name that a folder holds, so each save of the player's data
  // fails until the folder is removed. It has to be there before `Start()` for the first save to
  // fail.
  std::filesystem::create_directories(blocker);
  Start();
  // Counts the tips that are switched on now; children that are switched off do not count. Without
  // a container the answer is 0.
  auto tips = [&] {
    std::size_t n = 0;
    if (auto* container = Find("TipsContainer"))
      for (auto& child : container->Children()) n += child->ActiveSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(tips(), 1u) << "the player is told at once";
  EXPECT_EQ(TextOf("TipsContainer/TipsWindow/txt_TxtMode"),
            "Progress cannot be saved: please check the free storage.");
  // Each pass asks for another save that fails, and the frame after it gives a second tip the
  // chance to appear.
  for (int i = 0; i < 3; ++i) {
    PlayerDataCtl::Instance().PassStage(1, 3);
    Frames(1);
  }
  EXPECT_EQ(tips(), 1u) << "once, not at every save";

  // The folder is empty, so a plain `remove` is enough. From here on the temporary name is free
  // again.
  std::filesystem::remove(blocker);
  ASSERT_TRUE(KnapsackCtl::Instance().ChangeGold(1));  // the player's file is tried again
  Frames(2);
  // The win happened while saving failed. It was kept in memory and reaches the disk with the
  // first save that works.
  EXPECT_NE(menu_test::ReadText(SaveFolder() / "PlayerData.json").find(R"("1":3)"),
            std::string::npos);
  // Recovery adds no tip of its own.
  EXPECT_EQ(tips(), 1u);
}

// The parameter is true for a pause of the application and false for quitting it.
class PendingPayout : public Menu, public ::testing::WithParamInterface<bool> {};

// Leaves the game right after a win, when the gold, two level rewards and 100 experience are all
// still owed. They must be settled there and then, because the animations that would pay them may
// never run on.
TEST_P(PendingPayout, IsPaidAtOnceWhenTheGameIsPausedOrQuits) {
  ReturningPlayer(SaveFolder(), 500, "{}", 20);
  Start();
  StartFromMap("con_Point01");
  Seconds(2.5);
  // A copy, because the stage's data cannot be relied on once the game has stopped.
  std::int64_t coins2 = Game().currentStageData->coins[2];
  Win(2, 100);
  if (GetParam()) {
    // This is the platform's own pause event, sent when the application loses the foreground, not
    // the pause button of the stage. The frame after it lets the event be handled.
    Platform().Inject({engine::PlatformEvent::Type::Pause, 0, {}});
    Frames(1);
    EXPECT_EQ(Gold(), 490 + coins2 + 40 + 60);
    EXPECT_EQ(PlayerDataCtl::Instance().GetPlayerXP(), 120);
    EXPECT_EQ(TextOf("ReportWindow/txt_Level"), "3");
    // Longer than the six seconds the three bar animations take together, so a payout left running
    // would show up as extra gold.
    Seconds(8);
    EXPECT_EQ(Gold(), 490 + coins2 + 100) << "nothing is paid twice";
  } else {
    // With the game gone there is no balance left to ask for, so the saved files are the evidence.
    Stop();  // the game quits
    auto bag = engine::json::Parse(menu_test::ReadText(SaveFolder() / "Knapsack.json"));
    ASSERT_TRUE(bag);
    EXPECT_EQ((*bag)[0]["num"], 490 + coins2 + 100);
    EXPECT_NE(menu_test::ReadText(SaveFolder() / "PlayerData.json").find(R"("totalXP":120)"),
              std::string::npos);
  }
}

// `Bool()` runs the test with false and with true.
INSTANTIATE_TEST_SUITE_P(PauseOrQuit, PendingPayout, ::testing::Bool());

TEST_F(Menu, TheTimedRewardIsOfferedAfterFiveMinutesAndCollected) {
  Start();
  std::int64_t gold = Gold();
  // The clock moves on by a frame before the refresh it forces.
  auto at = [&](engine::Ticks since) {
    // The clock is set one frame short of the target because `Frames(1)` moves it on by 1/60 s.
    // The refresh then sees the time that was asked for.
    Platform().SetClock(
        engine::HeadlessPlatform::DefaultStart() + since -
        std::chrono::duration_cast<engine::Ticks>(std::chrono::duration<double>(1.0 / 60)));
    // Makes the next frame refresh the reward without waiting for its regular turn.
    TimeRewordCtl::Instance()->currentTime = -1;
    Frames(1);
  };
  // Half a second to either side of five minutes, which keeps rounding of the frame time out of
  // the result.
  at(4min + 59s + 500ms);
  EXPECT_FALSE(Shown("con_TimeReward"));
  at(5min + 500ms);
  ASSERT_TRUE(Shown("con_TimeReward"));
  // The map shows the gold waiting (300 s at level 1's 0.05 a second), not a clock.
  EXPECT_EQ(TextOf("con_TimeReward/txt_Time"), "+15 gold");

  Tap("btn_GetTimeRewordtime");
  ASSERT_TRUE(Shown("TimeRewardWindow"));
  std::int64_t value = std::stoll(TextOf("TimeRewardWindow/txt_coin"));
  EXPECT_EQ(value, 15) << "300 s at level 1's 0.05 gold a second";
  Tap("btn_GetTimeReword");
  EXPECT_FALSE(Shown("TimeRewardWindow"));
  // The balance is raised at once; the counter checked below still shows the old amount until the
  // coins arrive.
  EXPECT_EQ(Gold(), gold + value);
  // The gold is seen coming: coins fly into the counter, which then counts up to it.
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(gold));
  EXPECT_TRUE(Shown("FlyingCoin"));
  Seconds(GoldCounter::kFlightSeconds + GoldCounter::kCountSeconds + 0.1);
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(Gold()));
  EXPECT_FALSE(Shown("FlyingCoin"));
  EXPECT_FALSE(Shown("con_TimeReward")) << "the period restarted";
  // At the cap (two hours) it says so.
  at(3h);
  ASSERT_TRUE(Shown("con_TimeReward"));
  EXPECT_EQ(TextOf("con_TimeReward/txt_Time"), "360 · full");
}

// Follows the order after collecting: gold paid, coins flying, counter at its new amount, a short
// pause, then the video.
TEST_F(Menu, ThePlainTimedRewardIsSeenArrivingBeforeTheFullScreenVideo) {
  Start();
  ads->FinishInit(true);
  Frames(2);
  auto fullScreen = ads->SucceedLoad(ads->Requests()[2].slot.codeId);
  ASSERT_TRUE(fullScreen);
  Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + 30min);
  // Gives the reward time to refresh by itself after the clock was moved, without forcing it as
  // the test before does.
  Seconds(1.2);
  std::int64_t gold = Gold();
  Tap("btn_GetTimeRewordtime");
  Tap("btn_GetTimeReword");
  // 30 minutes are 1800 s, and at 0.05 gold a second that makes 90.
  EXPECT_EQ(Gold(), gold + 90);
  EXPECT_TRUE(Shown("FlyingCoin"));
  EXPECT_FALSE(fullScreen->Shown()) << "the video waits for the gold to land";
  EXPECT_TRUE(Shown("controlMask")) << "and the player's presses wait with it";
  // No margin here on purpose of the check: the count has just ended and the pause before the
  // video is still running, so the next two checks fall between the two.
  Seconds(GoldCounter::kFlightSeconds + GoldCounter::kCountSeconds);
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(gold + 90));
  EXPECT_FALSE(fullScreen->Shown());
  Seconds(MainUI::kRewardSeenPause + 0.1);
  EXPECT_TRUE(fullScreen->Shown());
  EXPECT_FALSE(Shown("controlMask"));
}

TEST_F(Menu, GoldPaidWhileTheMenuIsHiddenCountsUpFromWhatThePlayerLastSaw) {
  ReturningPlayer(SaveFolder(), 5000, AllPassed(4));
  Start();
  ASSERT_EQ(TextOf("MainUI/txt_coin"), "5000");
  StartFromMap("con_Point01");
  Seconds(2.5);
  Win(3, 0);
  Seconds(1.2);  // the report pays while the stage covers the menu
  const std::int64_t paid = StageTools::Instance().GetStageItem(1)->coins[3];
  // The counter has to rise for this test to mean anything. Since 10 were paid to start, the win
  // must bring more than 10 to end above 5000.
  ASSERT_GT(paid, 10);
  EXPECT_EQ(Gold(), 5000 - 10 + paid);
  Tap("btn_WinHome");
  ASSERT_TRUE(Shown("MainUI"));
  // The balance passed through 4990 in the meantime, but the menu was hidden then and did not show
  // it.
  EXPECT_EQ(TextOf("MainUI/txt_coin"), "5000") << "the count starts where the player left it";
  EXPECT_TRUE(Shown("FlyingCoin"));
  // The flight must be over before counting begins, so half the counting time is added to it to
  // land in the middle.
  Seconds(GoldCounter::kFlightSeconds + GoldCounter::kCountSeconds / 2);
  std::int64_t halfway = std::stoll(TextOf("MainUI/txt_coin"));
  EXPECT_GT(halfway, 5000);
  EXPECT_LT(halfway, Gold());
  Seconds(GoldCounter::kCountSeconds / 2 + 0.1);
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(Gold()));
  EXPECT_FALSE(Shown("FlyingCoin"));
}

TEST_F(Menu, TheDoubleTimedRewardPaysTwiceWhatTheTimeIsWorthWhenTheVideoEnds) {
  Start();
  ASSERT_TRUE(AdsCtl::Instance()) << "the scene has no advertising controller (AdsCtl)";
  ads->FinishInit(true);
  Frames(2);
  ASSERT_EQ(ads->Requests().size(), 3u) << "gold, timed reward and full-screen slots";
  // Index 1 is the timed reward's slot.
  auto video = ads->SucceedLoad(ads->Requests()[1].slot.codeId);
  ASSERT_TRUE(video);
  Frames(2);
  std::int64_t gold = Gold();
  Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + 10min);
  Seconds(1.2);
  Tap("btn_GetTimeRewordtime");
  Tap("btn_GetTimeRewordDouble");
  Frames(1);
  ASSERT_TRUE(video->OnScreen());
  EXPECT_EQ(Gold(), gold) << "nothing before the reward is earned";
  // The clock jumps while the video runs, so the test can tell when the time is taken: 10 minutes
  // doubled would be 60 gold, 20 minutes doubled are 120.
  Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + 20min);  // a long video
  // The reward is confirmed first and the video closed after it, the order in which a video
  // watched to its end reports.
  video->Verify(true);
  video->Close();  // the counter counts up once the video has gone
  Frames(2);
  EXPECT_EQ(Gold(), gold + 2 * 60) << "twice 1200 s x 0.05, as the video ends";
  EXPECT_FALSE(Shown("TimeRewardWindow"));
  Seconds(GoldCounter::kFlightSeconds + GoldCounter::kCountSeconds + 0.1);
  EXPECT_EQ(TextOf("MainUI/txt_coin"), std::to_string(Gold()));
}

// A node's rectangle on the screen, in pixels: left, bottom, right, top.
std::array<float, 4> ScreenRect(const engine::Node* node) {
  // A node that is missing or has no rectangle gives four zeros, so tests check that a part is
  // shown before they trust its place. Corners 0 and 2 lie opposite each other, and min and max
  // put the edges in order.
  auto* rect = node ? node->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return {0, 0, 0, 0};
  auto corners = rect->WorldCorners();
  engine::Vec2 a = engine::CanvasToScreen(corners[0]), b = engine::CanvasToScreen(corners[2]);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool Overlap(const engine::Node* a, const engine::Node* b) {
  auto p = ScreenRect(a), q = ScreenRect(b);
  // Two rectangles overlap when they do so on both axes. The comparisons are strict, so parts that
  // merely touch are clear of each other.
  return p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3];
}

// A screen size with the bands at its edges that must be kept clear, both in pixels.
struct Phone {
  engine::ScreenSize screen;
  engine::SafeInsets safe;
};

class TallPhone : public Menu, public ::testing::WithParamInterface<Phone> {
 protected:
  // GoogleTest calls this before the body of each test, so the values are in place when `Start()`
  // reads them.
  void SetUp() override {
    screenAtStart = GetParam().screen;
    safeAreaAtStart = GetParam().safe;
  }
};

TEST_P(TallPhone, TheAdvertsButtonsLeaveTheCoinCountClear) {
  engine::ads::SimulatedAdsOptions options;
  // The loading delay is shorter than the second waited after `Start()`, so a video is ready when
  // the player asks for gold. `videoSeconds` is used again below to wait for its end.
  options.loadDelaySeconds = 0.2;
  options.videoSeconds = 1;
  sdkAtStart = engine::ads::MakeSimulatedAdsSdk(options);
  Start();
  Seconds(1);
  const engine::Node* coins = Find("MainUI/CoinBar");
  ASSERT_TRUE(coins);
  Tap("btn_AddCoin");
  Tap("AdsWindow/btn_get");
  Frames(2);
  // While the video runs there is a skip button, and once it has ended a close button; each is
  // checked in its own time.
  ASSERT_TRUE(Shown(engine::ads::overlay::kSkip));
  EXPECT_FALSE(Overlap(Find(engine::ads::overlay::kSkip), coins));
  Seconds(options.videoSeconds + 0.5);
  ASSERT_TRUE(Shown(engine::ads::overlay::kClose));
  EXPECT_FALSE(Overlap(Find(engine::ads::overlay::kClose), coins));
  // Every corner of the close box is on the screen, inside the safe area.
  auto close = ScreenRect(Find(engine::ads::overlay::kClose));
  const auto screen = GetParam().screen;
  // The rectangle is left, bottom, right, top with y pointing up, so index 1 is held against the
  // bottom band and index 3 against the top one.
  EXPECT_GE(close[0], GetParam().safe.left);
  EXPECT_LE(close[2], static_cast<float>(screen.width) - GetParam().safe.right);
  EXPECT_GE(close[1], GetParam().safe.bottom);
  EXPECT_LE(close[3], static_cast<float>(screen.height) - GetParam().safe.top);
}

TEST_P(TallPhone, TheTimedRewardWindowDimsTheWholeScreen) {
  ReturningPlayer(SaveFolder(), 500);
  using namespace std::chrono;
  // The saved game last collected at midnight, so starting at three o'clock has a reward waiting
  // without moving the clock later.
  clockAtStart = time_point_cast<engine::Ticks>(sys_days{year{2026} / 1 / 1} + 3h);
  Start();
  Seconds(1);
  Tap("btn_GetTimeRewordtime");
  ASSERT_TRUE(Shown("TimeRewardWindow/Backdrop"));
  // The notch's band and the safe area's edges too, not the menu's own rectangle only.
  auto dim = ScreenRect(Find("TimeRewardWindow/Backdrop"));
  const auto screen = GetParam().screen;
  // Compared with the edges of the screen itself, so a backdrop that stops at the safe area fails
  // on the phones with a notch.
  EXPECT_LE(dim[0], 0);
  EXPECT_LE(dim[1], 0);
  EXPECT_GE(dim[2], static_cast<float>(screen.width));
  EXPECT_GE(dim[3], static_cast<float>(screen.height));
}

TEST_P(TallPhone, AWinWithoutALevelUpLeavesNoEmptyBandInTheReport) {
  ReturningPlayer(SaveFolder(), 5000, AllPassed(4));
  Start();
  // Pixels between the foot of one part and the head of the next below it.
  auto gap = [&](const std::string& upper, const std::string& lower) {
    // The lower edge of the upper part less the upper edge of the lower one. A positive result is
    // free space, a negative one an overlap.
    return ScreenRect(Find("ReportWindow/" + upper))[1] -
           ScreenRect(Find("ReportWindow/" + lower))[3];
  };
  StartFromMap("con_Point01");
  Seconds(2.5);
  Win(3, 0);
  Seconds(1.2);
  ASSERT_TRUE(Shown("ReportWindow/con_Public"));
  ASSERT_FALSE(Shown("ReportWindow/con_CoinLevelUp"));
  // Measured on the report without a level-up and kept as the yardstick for the second one.
  const float goldToButtons = gap("con_Public", "btn_WinHome");
  const float frameTopToLevel =
      ScreenRect(Find("ReportWindow/Frame"))[3] - ScreenRect(Find("ReportWindow/Level"))[3];

  // A win that reaches level 2: its level-up row stands between the gold and the
  // buttons, as far from the buttons as the gold row stood before.
  Tap("btn_WinRestart");
  Seconds(2.5);
  // 50 experience from 0 crosses the boundary at 40 and stops well before the next at 95, so
  // exactly one level-up row appears. The 2.4 s that follow outlast the first 2 s animation.
  Win(3, 50);
  Seconds(2.4);
  ASSERT_TRUE(Shown("ReportWindow/con_CoinLevelUp"));
  EXPECT_NEAR(gap("con_CoinLevelUp", "btn_WinHome"), goldToButtons, 1);
  EXPECT_GT(gap("con_Public", "con_CoinLevelUp"), 0);
  EXPECT_NEAR(ScreenRect(Find("ReportWindow/Frame"))[3] - ScreenRect(Find("ReportWindow/Level"))[3],
              frameTopToLevel, 1)
      << "the rows keep their place under the banner";
  // The level-up row now stands between the two, so the gold row must be farther from the buttons
  // than before.
  EXPECT_LT(goldToButtons, gap("con_Public", "btn_WinHome"))
      << "the window without the row is the shorter one";
}

INSTANTIATE_TEST_SUITE_P(Phones, TallPhone,
                         ::testing::Values(Phone{{1080, 2340}, {}},
                                           Phone{{1080, 2340}, {0, 0, 140, 60}},
                                           Phone{{1080, 1920}, {0, 0, 100, 0}}));

TEST_F(Menu, TheMapFillsTheRoomBetweenTheBarsAndItsRoadRunsToTheEdges) {
  // A 16:9 phone, a tall one, a tall one with a notch, and a room shorter than the
  // map's picture (a big notch on a 16:9 phone).
  for (const Phone& phone :
       {Phone{{1080, 1920}, {}}, Phone{{1080, 2340}, {}}, Phone{{1080, 2340}, {0, 0, 140, 60}},
        Phone{{1080, 1920}, {0, 0, 260, 100}}}) {
    SCOPED_TRACE(std::to_string(phone.screen.height) + " high, notch " +
                 std::to_string(phone.safe.top));
    // Screen and safe area take effect at `Start()`, so the game is started and stopped anew for
    // each phone.
    screenAtStart = phone.screen;
    safeAreaAtStart = phone.safe;
    Start();
    for (int chapter = 0; chapter < 3; ++chapter) {
      if (chapter > 0) Tap("btn_NextChapter");
      auto panel = ScreenRect(Find("con_StageSlotContainer/Ground"));
      auto art = ScreenRect(Find("con_StageSlotContainer/Art"));
      // No empty band: the map reaches to within a margin of both bars.
      EXPECT_LE(ScreenRect(Find("MainUI/TopBar"))[1] - panel[3], 40);
      EXPECT_LE(panel[1] - ScreenRect(Find("MainUI/ChapterBar"))[3], 40);
      // The picture must stay inside the ground, with half a pixel allowed for rounding.
      EXPECT_GE(art[1], panel[1] - 0.5f);
      EXPECT_LE(art[3], panel[3] + 0.5f);
      for (int p = 1; p <= 10; ++p) {
        std::string point = "con_Point" + std::string(p < 10 ? "0" : "") + std::to_string(p);
        auto slot = ScreenRect(Find("con_StageSlotContainer/" + point + "/StageSlot"));
        EXPECT_GE(slot[1], panel[1]) << point;
        EXPECT_LE(slot[3], panel[3]) << point;
      }
      const engine::Node* in = Find("con_StageSlotContainer/RoadIn");
      const engine::Node* out = Find("con_StageSlotContainer/RoadOut");
      // Two cases are told apart by the space under the picture. With more than 3 pixels there are
      // road pieces to fill it; with less than half a pixel the picture fills the whole height and
      // needs none.
      if (art[1] > panel[1] + 3) {
        // Room above and below the picture: the road runs on to the edges.
        ASSERT_TRUE(in && out);
        EXPECT_NEAR(ScreenRect(in)[1], panel[1], 0.5f);
        // `RoadIn` runs from the ground's lower edge to 2 pixels inside the picture, and `RoadOut`
        // does the same from the upper edge, so no seam shows where they meet.
        EXPECT_NEAR(ScreenRect(in)[3], art[1] + 2, 0.5f) << "and joins the picture's road";
        EXPECT_NEAR(ScreenRect(out)[3], panel[3], 0.5f);
        EXPECT_NEAR(ScreenRect(out)[1], art[3] - 2, 0.5f);
      } else if (art[1] < panel[1] + 0.5f) {
        // A room shorter than the picture: it shrinks, whole, to fit.
        EXPECT_NEAR(art[3] - art[1], panel[3] - panel[1], 1);
        EXPECT_FALSE(in || out);
      }
    }
    // The stage buttons take presses at their size on the screen.
    Tap("btn_PrevChapter");
    Tap("btn_PrevChapter");
    Tap("con_Point01/StageSlot");
    EXPECT_TRUE(Shown("StageWindow"));
    Stop();
  }
}

TEST_F(Menu, AChapterBuiltWhenFirstShownShowsWhatOneBuiltAtTheStartShows) {
  // What every stage button of the chapter shown shows, one word a button.
  auto buttonsShown = [this] {
    std::string seen;
    for (int p = 1; p <= 10; ++p) {
      std::string slot =
          "con_Point" + std::string(p < 10 ? "0" : "") + std::to_string(p) + "/StageSlot/";
      for (const char* part : {"con_Pass", "con_Now", "con_Lock", "txt_StageID", "con_Heart1",
                               "con_Heart3", "img_IconHP1", "img_IconHP2", "img_IconHP3"})
        seen += Shown(slot + part) ? '1' : '0';
      seen += TextOf(slot + "txt_StageID") + " ";
    }
    return seen;
  };
  // Stages 1-9 won with three hearts and stage 10 with two: the map opens at chapter 2.
  std::string results = AllPassed(9);
  // Swaps the closing brace for a comma so that stage 10 can be added: `{"1":3, ... "9":3}`
  // becomes `{"1":3, ... "9":3,"10":2}`.
  results.back() = ',';
  results += R"("10":2})";
  ReturningPlayer(SaveFolder(), 5000, results);
  Start();
  ASSERT_EQ(TextOf("MainUI/txt_ChapterName"), "City Express");
  const std::string second = buttonsShown();
  // `rfind` from position 0 matches only at the beginning. The digits read: not passed, next to
  // play, not locked, number shown, first and third heart frames shown, no filled hearts.
  EXPECT_EQ(second.rfind("010111000", 0), 0u) << "stage 11 to play: " << second;
  Tap("btn_PrevChapter");
  const std::string first = buttonsShown();

  // The same results reached by winning stage 10: the menu builds chapter 2 as it
  // comes back, while it is still switching on.
  ReturningPlayer(SaveFolder(), 5000, AllPassed(9));
  Start();
  auto* menu = MainUI::Instance();
  ASSERT_TRUE(menu && menu->ChapterCount() == 6);
  // Begins at index 1 because the first chapter is the one on show and is already built.
  for (std::size_t i = 1; i < menu->ChapterCount(); ++i)
    EXPECT_FALSE(menu->ChapterPanel(i)) << "chapter " << i + 1 << " waits until it is shown";
  StartFromMap("con_Point10");
  Seconds(2.5);
  Win(2, 0);
  Tap("btn_WinHome");
  ASSERT_TRUE(Shown("MainUI"));
  EXPECT_EQ(TextOf("MainUI/txt_ChapterName"), "City Express");
  EXPECT_EQ(buttonsShown(), second);
  // Ten buttons each for the two chapters shown so far; the other four chapters are still not
  // built.
  EXPECT_EQ(menu->stageSlots.size(), 20u);
  Tap("btn_PrevChapter");
  EXPECT_EQ(buttonsShown(), first);
  Tap("btn_NextChapter");
  Tap("con_Point01/StageSlot");
  ASSERT_TRUE(Shown("StageWindow")) << "the late buttons take presses";
  EXPECT_EQ(TextOf("StageWindow/txt_StageName"), StageTools::Instance().GetStageItem(11)->name);
}

TEST_F(Menu, ProgressIsKeptAcrossARestartAndTheStartingGoldComesOnce) {
  Start();
  auto initGold = GameSettingTools::Instance().InitGold();
  // Two hearts, so that the restart must bring back the number of hearts and not merely that the
  // stage was passed.
  PlayerDataCtl::Instance().PassStage(1, 2);
  KnapsackCtl::Instance().ChangeGold(-7);
  // The second `Start()` works on the same save folder, so what it knows comes from the files the
  // first run left.
  Stop();
  Start();
  EXPECT_EQ(Gold(), initGold - 7) << "no second grant";
  EXPECT_TRUE(Shown("con_Point01/StageSlot/con_Pass"));
  EXPECT_TRUE(Shown("con_Point01/StageSlot/img_IconHP2"));
  EXPECT_FALSE(Shown("con_Point01/StageSlot/img_IconHP3"));
  EXPECT_TRUE(Shown("con_Point02/StageSlot/con_Now"));
  EXPECT_TRUE(Shown("con_Point03/StageSlot/con_Lock"));
}

}  // namespace

TEST_F(Menu, TheFirstStageOfAChapterTellsWhatItBringsAndOthersTellNothing) {
  ReturningPlayer(SaveFolder(), 5000, AllPassed(10));
  Start();
  // Loads the stage directly, without the map or its cost, since only the tip at the start matters
  // here.
  ASSERT_TRUE(Game().StartLoadStage(11));
  Seconds(2.5);
  ASSERT_TRUE(Shown("TipsContainer/TipsWindow")) << "stage 11 starts with its tip";
  EXPECT_EQ(TextOf("TipsContainer/TipsWindow/txt_TxtMode"),
            StringTools::Instance().Text("stage_tip.11"));
  Tap("btn_Pause");
  Tap("btn_QuitStage");
  ASSERT_TRUE(Shown("MainUI"));
  ASSERT_TRUE(Game().StartLoadStage(12));
  // The same wait as for stage 11, so a tip would have had the same time to appear.
  Seconds(2.5);
  EXPECT_FALSE(Shown("TipsContainer/TipsWindow")) << "stage 12 has none";
}
