// Whole stages on the headless platform, played through pointer events: how a
// stage is won and lost, re-arranging and rejected drops, a parcel whose ride
// ends in the player's hand, and the stage's start.
#include <gtest/gtest.h>

#include "data/DataReport.hpp"
#include "data/StringTools.hpp"
#include "engine/Log.hpp"
#include "play/StageFixture.hpp"
#include "progress/PlayerDataCtl.hpp"

namespace {

using engine::Vec3;
using stage_fixture::Game;
using stage_fixture::StageRow;

// Single-cell parcels only, so any free cell takes one.
const std::vector<StageRow> kStages = {
    {1, "1", "2", 6, 2, 1.0, 20, ""},         // win by the target
    {2, "1", "2", 2, 1, 1.0, 20, "41:2", 1},  // every parcel forbidden, one heart
    {3, "1", "2", 2, 2, 0.5, 1.0, ""},        // short rides: parcels pass by
    {4, "1,3", "2", 6, 5, 1.0, 20, ""},       // two cars
    {5, "1", "1", 4, 3, 1.0, 1.5, ""},        // dominoes on a short ride
    {6, "1", "2", 10, 9, 0.05, 20, "41:3"},   // ten parcels in half a second
    {7, "1", "2", 4, 3, 1.0, 20, "41:2"},     // three of four loaded: a heart is lost on the way
};

class StagePlay : public ::testing::Test {
 protected:
  Game g{kStages};

  std::int32_t NextParcel() { return g.NextParcel(); }
  // The node position that puts a single cell on the car cell `cell`.
  Vec3 On(std::size_t cell) { return g.CarCells()[cell]; }
  // What the lose report says.
  std::string LoseReasonShown() {
    auto* reason = g.Hud().reportWindow->GetNode()->FindDeep("txt_LoseReason");
    return reason ? reason->GetComponent<engine::Text>()->GetText() : "(no reason label)";
  }
};

TEST_F(StagePlay, LoadingTheTargetWinsAndTheCarDrivesOffBeforeTheReport) {
  g.Start(1);
  EXPECT_TRUE(g.Load(NextParcel(), On(0)));
  EXPECT_EQ(g.Ctl().usedBlockNum, 1);
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Puzzle);
  EXPECT_TRUE(g.Load(NextParcel(), On(1)));
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Win);
  EXPECT_FALSE(g.Ctl().isStartLoadBlock);
  EXPECT_TRUE(PlayerDataCtl::Instance().IsPassStage(1));
  EXPECT_EQ(PlayerDataCtl::Instance().GetStageStar(1), 3);
  // The loaded car leaves first; the report follows when it has gone.
  auto* report = g.Hud().reportWindow->GetNode();
  EXPECT_FALSE(report->ActiveSelf());
  EXPECT_TRUE(g.RunUntil([&] { return report->ActiveSelf(); }, 3));
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Win);
  EXPECT_FALSE(ParveloUICtl::Instance()->IsControlMaskShown());
  EXPECT_EQ(g.Hud().usedBlockNum, 2);
}

TEST_F(StagePlay, TheWinReportLightsAStarForEachHeartKeptAsTheMapDoes) {
  g.Start(7);
  for (std::size_t cell = 0; g.Ctl().currentStep == ParveloGameStpe::Puzzle; ++cell)
    ASSERT_TRUE(g.Load(NextParcel(), On(cell)));
  ASSERT_EQ(g.Ctl().currentStep, ParveloGameStpe::Win);
  const int hearts = g.Ctl().currentHp;
  ASSERT_LT(hearts, 3);  // two of four are forbidden: one at least was loaded
  auto* report = g.Hud().reportWindow->GetNode();
  ASSERT_TRUE(g.RunUntil([&] { return report->ActiveSelf(); }, 3));
  int lit = 0;
  for (int i = 1; i <= 3; ++i) {
    engine::Node* star = report->FindDeep("img_Star" + std::to_string(i));
    ASSERT_TRUE(star);
    lit += star->ActiveInHierarchy();
    EXPECT_EQ(star->ActiveInHierarchy(), i <= hearts) << "star " << i;
  }
  EXPECT_EQ(lit, PlayerDataCtl::Instance().GetStageStar(7));
}

TEST_F(StagePlay, HeartsAreTestedBeforeTheTarget) {
  g.Start(2);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(id)->isErrorBlock);
  g.ForgetSounds();
  EXPECT_TRUE(g.Load(id, On(2)));
  EXPECT_TRUE(g.Played("baopiHit03"));
  EXPECT_FALSE(g.Played("SE_updown"));
  EXPECT_EQ(g.Ctl().currentHp, 0);
  EXPECT_EQ(g.Ctl().usedBlockNum, 1);  // the target of 1 is reached, but no heart is left
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Lose);
  EXPECT_TRUE(g.Hud().reportWindow->GetNode()->ActiveSelf());  // a loss reports at once
  EXPECT_EQ(LoseReasonShown(), StringTools::Instance().Text(text_key::kLoseHearts));
  EXPECT_FALSE(PlayerDataCtl::Instance().IsPassStage(2));
}

TEST_F(StagePlay, TheStageIsLostWhenEveryParcelHasPassed) {
  g.Start(3);
  EXPECT_TRUE(g.RunUntil([&] { return g.Ctl().currentStep == ParveloGameStpe::Lose; }, 10));
  EXPECT_EQ(g.Ctl().removedNum, 2);
  EXPECT_EQ(g.Ctl().loadedBlock, 2);
  EXPECT_EQ(LoseReasonShown(), StringTools::Instance().Text(text_key::kLosePassed));
  EXPECT_TRUE(g.Parcels().empty());  // passed parcels leave the scene
  EXPECT_TRUE(g.Hud().uiItems.empty());
  g.t.Seconds(3);
  EXPECT_EQ(g.Ctl().loadedBlock, 2);  // nothing more is spawned
}

TEST_F(StagePlay, TheLastCarIsSentOnlyWhenThePlayerSaysSoAndTheLossSaysWhy) {
  g.Start(4);
  auto* next = g.Hud().GetSavedComponent<engine::Button>(g.Hud().btn_ChangeNext)->GetNode();
  auto* carNum = g.Hud().GetSavedComponent<engine::Text>(g.Hud().txt_CarNum);
  EXPECT_EQ(carNum->GetText(), "1 of 2");  // counted up: the first car of two
  g.Tap(next);
  EXPECT_TRUE(g.RunUntil([&] { return g.AtRest(); }, 3));
  EXPECT_EQ(g.Ctl().currentBoardIndex, 1);
  EXPECT_EQ(carNum->GetText(), "2 of 2");
  EXPECT_EQ(g.CarCells().size(), 9u);  // the 3 x 3 car came in
  // The last car with the target not met: one question first, with the game held.
  g.Tap(next);
  engine::Node* ask = g.Hud().ConfirmWindow();
  ASSERT_TRUE(ask && ask->ActiveInHierarchy());
  double held = g.t.App().Time().time;
  g.t.Frames(30);
  EXPECT_EQ(g.t.App().Time().time, held);
  g.Tap(ask->FindDeep("btn_Keep"));
  EXPECT_FALSE(ask->ActiveInHierarchy());
  g.t.Seconds(1);
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Puzzle);
  EXPECT_EQ(g.Ctl().currentBoardIndex, 1);
  // Asked again and sent: the stage is lost for want of cars, and the report says so.
  g.Tap(next);
  ASSERT_TRUE(ask->ActiveInHierarchy());
  g.Tap(ask->FindDeep("btn_Send"));
  EXPECT_TRUE(g.RunUntil([&] { return g.Ctl().currentStep == ParveloGameStpe::Lose; }, 3));
  EXPECT_EQ(g.Ctl().loseReason, LoseReason::Cars);
  EXPECT_FALSE(g.Hud().carAnimator->GetNode()->ActiveSelf());
  // Behind the report the belt stands still.
  ASSERT_FALSE(g.Hud().uiItems.empty());
  engine::Node* icon = g.Hud().uiItems.front()->GetNode();
  Vec3 at = icon->Position();
  g.t.Seconds(1);
  EXPECT_EQ(icon->Position().x, at.x);
  auto* reason = g.Hud().reportWindow->GetNode()->FindDeep("txt_LoseReason");
  ASSERT_TRUE(reason);
  EXPECT_EQ(reason->GetComponent<engine::Text>()->GetText(),
            StringTools::Instance().Text(text_key::kLoseCars));
}

TEST_F(StagePlay, ARearrangedParcelKeepsTheCounts) {
  g.Start(4);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(g.Load(id, On(0)));
  auto* parcel = g.SceneMgr().GetParveloBlockCotroller(id);
  ASSERT_TRUE(g.PickFromCar(*parcel));
  g.ForgetSounds();
  g.DropAt(On(4));
  EXPECT_TRUE(g.Played("SE_updown"));
  EXPECT_EQ(parcel->Position(), On(4));
  EXPECT_EQ(parcel->GetNode()->Position(), On(4));
  EXPECT_EQ(g.Ctl().usedBlockNum, 1);
  EXPECT_EQ(g.Hud().usedBlockNum, 1);
  EXPECT_EQ(g.Ctl().currentHp, 3);
  // The cell it left takes a parcel again; the one it covers does not.
  EXPECT_TRUE(g.Load(NextParcel(), On(0)));
  std::int32_t third = NextParcel();
  ASSERT_TRUE(g.PickFromBelt(third));
  g.DropAt(On(4));
  EXPECT_FALSE(g.SceneMgr().GetParveloBlockCotroller(third)->isInCar);
}

TEST_F(StagePlay, RejectedDropsFlyBackToTheBeltAndToTheirPlaceOnTheCar) {
  g.Start(1);
  std::int32_t id = NextParcel();
  auto* parcel = g.SceneMgr().GetParveloBlockCotroller(id);
  ASSERT_TRUE(g.PickFromBelt(id));
  auto* icon = g.Hud().GetBlockItem(id);
  auto* picture = icon->GetSavedComponent<engine::Image>(icon->img_CurrentBlockIcon)->GetNode();
  EXPECT_FALSE(picture->ActiveSelf());
  g.DropAt(On(0) + Vec3{0, 0, -20});  // over the ground, beside the car
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::BlockAutoMove);
  EXPECT_TRUE(ParveloUICtl::Instance()->IsControlMaskShown());
  g.t.Seconds(0.25);
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Puzzle);
  EXPECT_FALSE(g.Ctl().currentSelBlock);
  EXPECT_FALSE(ParveloUICtl::Instance()->IsControlMaskShown());
  EXPECT_EQ(parcel->GetNode()->LocalPosition(), Vec3{});  // back out of play
  EXPECT_TRUE(picture->ActiveSelf());                     // its icon shows again
  EXPECT_FALSE(parcel->isInCar);
  EXPECT_EQ(g.Ctl().usedBlockNum, 0);

  // A parcel on the car dropped off it goes back to its place there.
  ASSERT_TRUE(g.Load(id, On(3)));
  ASSERT_TRUE(g.PickFromCar(*parcel));
  g.DropAt(On(3) + Vec3{0, 0, 12});
  g.t.Seconds(0.25);
  EXPECT_EQ(parcel->GetNode()->Position(), On(3));
  EXPECT_TRUE(parcel->isInCar);
  EXPECT_FALSE(picture->ActiveSelf());  // a loaded parcel's icon stays hidden
  EXPECT_EQ(g.Ctl().usedBlockNum, 1);
}

TEST_F(StagePlay, AParcelWhoseRideEndsInTheHandIsLoadedOrDestroyed) {
  g.Start(5);
  // Held past the end of the belt and then loaded: it counts.
  std::int32_t first = NextParcel();
  ASSERT_TRUE(g.PickFromBelt(first));
  g.t.Seconds(1.6);
  auto* held = g.SceneMgr().GetParveloBlockCotroller(first);
  ASSERT_NE(held, nullptr);  // passed, but kept while in the hand
  EXPECT_TRUE(held->isOut);
  EXPECT_EQ(g.Hud().GetBlockItem(first), nullptr);
  g.DropAt(On(1));
  EXPECT_TRUE(held->isInCar);
  EXPECT_EQ(g.Ctl().usedBlockNum, 1);

  // Held past the end and then dropped beside the car: gone after its flight.
  std::int32_t second = NextParcel();
  ASSERT_TRUE(g.PickFromBelt(second));
  g.t.Seconds(1.6);
  std::int32_t passed = g.Ctl().removedNum;
  g.DropAt(On(1) + Vec3{0, 0, -20});
  EXPECT_NE(g.SceneMgr().GetParveloBlockCotroller(second), nullptr);
  g.t.Seconds(0.3);
  EXPECT_EQ(g.SceneMgr().GetParveloBlockCotroller(second), nullptr);
  EXPECT_EQ(g.Ctl().removedNum, passed + 1);  // it passes once, after its flight back
  EXPECT_EQ(g.Ctl().usedBlockNum, 1);
}

TEST_F(StagePlay, TheForbiddenScheduleHoldsWhilePlaying) {
  g.Start(6);
  g.RunUntil([&] { return g.Ctl().loadedBlock == 10; }, 3);
  g.t.Seconds(0.5);
  ASSERT_EQ(g.Ctl().loadedBlock, 10);  // and no more
  std::vector<bool> forbidden;
  for (auto id : g.Parcels())
    forbidden.push_back(g.SceneMgr().GetParveloBlockCotroller(id)->isErrorBlock);
  ASSERT_EQ(forbidden.size(), 10u);
  for (int w = 0; w < 3; ++w)
    EXPECT_EQ(forbidden[w * 3] + forbidden[w * 3 + 1] + forbidden[w * 3 + 2], 1) << "window " << w;
  EXPECT_FALSE(forbidden[9]);
}

TEST_F(StagePlay, TheStageStartsTwoSecondsAfterItsLoadBegan) {
  double t0 = g.t.App().Time().time;
  ASSERT_TRUE(g.Ctl().StartLoadStage(1));
  auto* loading = g.Hud().loadingObj.Get();
  EXPECT_TRUE(loading->ActiveSelf());
  EXPECT_EQ(g.Hud().GetSavedComponent<engine::Text>(g.Hud().txt_SurplusBlocks)->GetText(), "6");
  EXPECT_EQ(g.Hud().GetSavedComponent<engine::Text>(g.Hud().txt_PassCondition)->GetText(), "0/2");
  g.RunUntil([&] { return g.Ctl().currentStep == ParveloGameStpe::Puzzle; }, 5);
  double started = g.t.App().Time().time - t0;
  EXPECT_NEAR(started, 2.0, 0.05);
  EXPECT_FALSE(loading->ActiveSelf());
  EXPECT_EQ(g.Ctl().loadedBlock, 0);
  g.t.Frames(2);
  EXPECT_EQ(g.Ctl().loadedBlock, 1);  // the first parcel comes right after the start
}

// Stages whose data play cannot run are refused before anything changes.
struct BadStage {
  const char* name;
  StageRow row;
};
class RefusedStage : public ::testing::TestWithParam<BadStage> {};

TEST_P(RefusedStage, IsReportedAndNotStarted) {
  std::vector<StageRow> stages = kStages;
  stages.push_back(GetParam().row);
  Game g(stages);
  engine::log::Capture log;
  EXPECT_FALSE(g.Ctl().StartLoadStage(GetParam().row.id));
  EXPECT_FALSE(g.Ctl().currentStageData);
  EXPECT_FALSE(g.Hud().GetNode()->ActiveSelf());  // the main menu stays
  EXPECT_TRUE(log.Contains("Json/Stage/StageData.json: id 9"));
  EXPECT_TRUE(DataReport::Instance().HasErrors());
  // A playable stage still starts afterwards.
  g.Start(1);
}

INSTANTIATE_TEST_SUITE_P(
    BadData, RefusedStage,
    ::testing::Values(BadStage{"HazardsAboveTotal", {9, "1", "2", 3, 1, 1, 5, "41:5"}},
                      BadStage{"MissingShape", {9, "1", "2,77", 3, 1, 1, 5, ""}},
                      BadStage{"CarWithoutCells", {9, "9", "2", 3, 1, 1, 5, ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StageLoad, AnUnknownStageShowsTheStageScreenAndStops) {
  Game g(kStages);
  engine::log::Capture log;
  EXPECT_FALSE(g.Ctl().StartLoadStage(42));
  EXPECT_TRUE(log.Contains("Stage ID:42 Error"));
  EXPECT_TRUE(g.Hud().GetNode()->ActiveSelf());
  g.t.Seconds(3);
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::None);
  EXPECT_TRUE(g.Ctl().currentStageBoards.empty());
}

}  // namespace
