// The hint button on the stage HUD, frame by frame: the lit cells are where the bot's
// packing solver puts the parcel, free hints are counted down and saved, once they
// are spent a hint comes after a rewarded video, and the stage stands still under it.
#include <gtest/gtest.h>

#include <cmath>

#include "MenuTestSupport.hpp"
#include "ads/AdsCtl.hpp"
#include "app/PackingSolver.hpp"
#include "ui/StageUI.hpp"
#include "engine/Node.hpp"
#include "progress/KnapsackCtl.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloBlockItem.hpp"
#include "ui/HintTools.hpp"

namespace {

class Hint : public menu_test::Screens {
 protected:
  // A player past stage 1 (no tutorial) with gold and `freeHints` left, in stage 2 with
  // parcels on the belt.
  void PlayStage2(int freeHints) {
    testing_support::WriteFile(
        SaveFolder(), "PlayerData.json",
        R"({"stageData":{"1":3},"passGuides":{"0":true},"getChapterBox":{},"isShowPhone":true,)"
        R"("showTime":"2026-01-01T00:00:00+00:00","totalXP":0,)"
        R"("lastGetTimeReword":"2026-01-01T00:00:00+00:00","isGetInitGuid":true})");
    testing_support::WriteFile(SaveFolder(), "Knapsack.json",
                               R"([{"id":50002,"name":"Gold","num":5000,"desc":""}])");
    if (freeHints >= 0)
      testing_support::WriteFile(SaveFolder(), "Hints.json",
                                 R"({"freeHints":)" + std::to_string(freeHints) + "}");
    Start();
    HintTools::Instance().SetSolver(app::BestPlaceOnCar);
    Tap("con_Point02/StageSlot");
    Tap("btn_StartStage");
    Seconds(10);  // the loading, the car driving in, two parcels on the belt
  }
  // The solver's cells for the parcel the hint is about, worked out here.
  std::vector<engine::Vec3> SolverCells() {
    std::vector<engine::Vec3> cells;
    ParveloBlockCotroller* parcel = HintTools::HintedParcel();
    if (!parcel) return cells;
    auto node = app::BestPlaceOnCar(*parcel);
    if (!node) return cells;
    for (auto& item : parcel->blockItems)
      cells.push_back(*node + item.Get()->GetNode()->LocalPosition());
    return cells;
  }
  static void ExpectSamePlaces(const std::vector<engine::Vec3>& lit,
                               const std::vector<engine::Vec3>& solver) {
    ASSERT_EQ(lit.size(), solver.size());
    for (std::size_t k = 0; k < lit.size(); ++k) {
      EXPECT_NEAR(lit[k].x, solver[k].x, 1e-3) << k;
      EXPECT_NEAR(lit[k].z, solver[k].z, 1e-3) << k;
    }
  }
  // The lit cells; none before the first hint has made the marks.
  std::vector<engine::Vec3> Lit() {
    auto* marks = HintMarks::Instance();
    return marks ? marks->Cells() : std::vector<engine::Vec3>{};
  }
};

TEST_F(Hint, ANewPlayersFreeHintLightsTheSolversCellsAndIsSaved) {
  PlayStage2(-1);
  EXPECT_EQ(TextOf("txt_HintCount"), "3") << "a new player has three free hints";
  auto solver = SolverCells();
  ASSERT_FALSE(solver.empty()) << "a parcel on the belt that fits the empty car";
  Tap("btn_Hint");
  ExpectSamePlaces(Lit(), solver);
  EXPECT_EQ(TextOf("txt_HintCount"), "2");
  EXPECT_NE(menu_test::ReadText(SaveFolder() / "Hints.json").find(R"("freeHints":2)"),
            std::string::npos);
  // The marks stand until the car leaves.
  Frames(30);
  EXPECT_FALSE(Lit().empty());
  Tap("btn_ChangeNext");
  if (Shown("ConfirmWindow")) Tap("ConfirmWindow/btn_Send");  // the last car asks first
  Seconds(3);
  EXPECT_TRUE(Lit().empty()) << "the car has gone: so has the hint";
}

TEST_F(Hint, WithNoFreeHintLeftAHintFollowsARewardedVideo) {
  PlayStage2(0);
  ads->FinishInit(true);
  Frames(2);
  ASSERT_EQ(ads->Requests().size(), 3u);
  auto video = ads->SucceedLoad(ads->Requests()[0].slot.codeId);
  ASSERT_TRUE(video);
  Frames(2);
  EXPECT_TRUE(Shown("img_HintVideo"));
  EXPECT_FALSE(Shown("txt_HintCount"));
  Tap("btn_Hint");
  Frames(1);
  ASSERT_TRUE(video->OnScreen());
  EXPECT_TRUE(Lit().empty()) << "nothing before the reward";
  video->Verify(true);
  Frames(1);
  ExpectSamePlaces(Lit(), SolverCells());
  EXPECT_FALSE(Lit().empty());
  EXPECT_EQ(HintTools::Instance().FreeHints(), 0);
}

TEST_F(Hint, AHintsVideoHoldsTheStageStillUntilItHasGone) {
  // The desktop's simulated adverts, with a long video the player watches to its end.
  engine::ads::SimulatedAdsOptions options;
  options.initDelaySeconds = 0;
  options.loadDelaySeconds = 0;
  options.videoSeconds = 30;
  options.closeWhenFinished = true;
  sdkAtStart = engine::ads::MakeSimulatedAdsSdk(options);
  PlayStage2(0);
  auto& game = *GameCtl::Instance();
  auto& hud = *StageUI::Instance();
  struct Belt {
    std::int32_t spawned, passed, loaded;
    std::vector<float> icons;
    bool operator==(const Belt&) const = default;
  };
  auto belt = [&] {
    Belt b{game.loadedBlock, game.removedNum, game.usedBlockNum, {}};
    for (auto& weak : hud.uiItems)
      if (auto* icon = weak.Get()) b.icons.push_back(icon->GetNode()->Position().x);
    return b;
  };
  ASSERT_FALSE(belt().icons.empty());
  Tap("btn_Hint");
  ASSERT_TRUE(Shown("AdsOverlay")) << "the video covers the stage";
  const Belt before = belt();
  Frames(29 * 60);  // game time stands still: counted in frames
  EXPECT_TRUE(Shown("AdsOverlay"));
  EXPECT_EQ(belt(), before) << "nothing spawned, passed or moved behind the video";
  EXPECT_EQ(game.currentStep, ParveloGameStpe::Puzzle);
  Frames(2 * 60);
  EXPECT_FALSE(Shown("AdsOverlay"));
  EXPECT_FALSE(Lit().empty()) << "the reward is the hint";
  EXPECT_EQ(app->TimeScale(), 1);
  Seconds(1);
  EXPECT_NE(belt().icons, before.icons) << "the belt goes on";
}

}  // namespace
