// How a stage comes to its end when the player is still busy: the last parcel held
// past the end of its ride, and a loss while a car drives off.
#include <gtest/gtest.h>

#include "play/StageFixture.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"

namespace {

using engine::Vec3;
using stage_fixture::Game;
using stage_fixture::StageRow;

const std::vector<StageRow> kStages = {
    {1, "1", "2", 3, 3, 1.0, 4.0, ""},          // three parcels, all needed, short rides
    {2, "1", "2", 2, 1, 1.0, 20, "41:2", 1},    // every parcel forbidden, one heart
    {3, "1,1", "2", 2, 1, 1.0, 20, "41:2", 1},  // the same with a second car
};

class StageEnd : public ::testing::Test {
 protected:
  Game g{kStages};

  std::int32_t NextParcel() { return g.NextParcel(); }
  Vec3 On(std::size_t cell) { return g.CarCells()[cell]; }
  bool ReportShown() { return g.Hud().reportWindow->GetNode()->ActiveSelf(); }
  // Loads two parcels and takes the third into the hand until its ride is over.
  void HoldTheLastPastItsRide() {
    g.Start(1);
    ASSERT_TRUE(g.Load(NextParcel(), On(0)));
    ASSERT_TRUE(g.Load(NextParcel(), On(1)));
    ASSERT_TRUE(g.RunUntil([&] { return g.Ctl().loadedBlock == 3; }, 5));
    std::int32_t last = -1;
    for (auto id : g.Parcels())
      if (!g.SceneMgr().GetParveloBlockCotroller(id)->isInCar) last = id;
    ASSERT_TRUE(g.PickFromBelt(last));
    g.t.Seconds(4.5);
    ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(last)->isOut);
  }
};

TEST_F(StageEnd, TheLastParcelInTheHandHasNotPassedAndWinsWhenLoaded) {
  HoldTheLastPastItsRide();
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Puzzle);
  EXPECT_EQ(g.Ctl().removedNum, 2);
  EXPECT_FALSE(ReportShown());
  g.DropAt(On(2));
  EXPECT_EQ(g.Ctl().usedBlockNum, 3);
  EXPECT_EQ(g.Ctl().removedNum, 3);
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Win);
  EXPECT_TRUE(PlayerDataCtl::Instance().IsPassStage(1));
  EXPECT_TRUE(g.RunUntil([&] { return ReportShown(); }, 3));
  EXPECT_EQ(g.Hud().usedBlockNum, 3);
}

TEST_F(StageEnd, TheLastParcelInTheHandPassesWhenItIsNotLoaded) {
  HoldTheLastPastItsRide();
  g.DropAt(On(2) + Vec3{0, 0, -20});  // beside the car
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::BlockAutoMove);
  EXPECT_FALSE(ReportShown());
  g.t.Seconds(0.3);
  EXPECT_EQ(g.Ctl().removedNum, 3);
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Lose);
  EXPECT_TRUE(ReportShown());
  EXPECT_TRUE(g.Parcels().size() == 2u);  // the two on the car
  EXPECT_FALSE(PlayerDataCtl::Instance().IsPassStage(1));
}

// SEND CAR, then a forbidden parcel dropped onto the car as it leaves takes the
// last heart: the stage is lost once, whether or not another car is left.
class LossWhileDrivingOff : public StageEnd, public ::testing::WithParamInterface<int> {};

TEST_P(LossWhileDrivingOff, EndsTheStageOnce) {
  const int stage = GetParam();
  g.Start(stage);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(id)->isErrorBlock);
  g.Tap(g.Hud().GetSavedComponent<engine::Button>(g.Hud().btn_ChangeNext)->GetNode());
  // The last car is sent only after one question.
  if (engine::Node* ask = g.Hud().ConfirmWindow(); ask && ask->ActiveInHierarchy())
    g.Tap(ask->FindDeep("btn_Send"));
  ASSERT_TRUE(g.PickFromBelt(id));
  g.DropAt(On(0));  // where the leaving car's cell is now
  ASSERT_EQ(g.Ctl().currentStep, ParveloGameStpe::Lose);
  ASSERT_TRUE(ReportShown());
  g.t.Seconds(0.2);
  std::int64_t goldAtLoss = KnapsackCtl::Instance().GetGold();
  std::int32_t carAtLoss = g.Ctl().currentBoardIndex;
  auto* carNum = g.Hud().GetSavedComponent<engine::Text>(g.Hud().txt_CarNum);
  std::string carText = carNum->GetText();

  g.t.Seconds(6);  // the drive-off ends and the report pays its gold
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Lose);
  EXPECT_EQ(g.Ctl().currentBoardIndex, carAtLoss);  // no next car drives in
  EXPECT_EQ(carNum->GetText(), carText);
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), goldAtLoss + 1);  // the lose gold, once
}

INSTANTIATE_TEST_SUITE_P(Cars, LossWhileDrivingOff, ::testing::Values(2, 3), [](const auto& info) {
  return info.param == 2 ? std::string("NoCarLeft") : std::string("ACarLeft");
});

}  // namespace
