// The hint on a car where the parcel that leaves first cannot fit: it lights the
// first parcel that does and marks that parcel's icon; when nothing fits it says
// so and spends nothing; a second tap on a lit hint spends nothing either.
#include <gtest/gtest.h>

#include "ads/AdsCtl.hpp"
#include "app/PackingSolver.hpp"
#include "data/StringTools.hpp"
#include "engine/Widgets.hpp"
#include "play/StageFixture.hpp"
#include "stage/BlockLoader.hpp"
#include "ui/HintTools.hpp"
#include "ui/ParveloTips.hpp"

namespace {

using stage_fixture::Game;
using stage_fixture::StageRow;

// Car 2 is the L of three cells: the square of four never fits it, a domino does.
const std::vector<StageRow> kStages = {
    {1, "2", "1", 20, 3, 1.0, 30, ""},
};
constexpr std::int32_t kSquare = 8;
constexpr std::int32_t kDomino = 1;

class HintPlay : public ::testing::Test {
 protected:
  // The stage with the belt holding the test's parcels only, in the order given (the
  // first leaves first), and `freeHints` left.
  void Play(const std::vector<std::int32_t>& shapes, int freeHints = 3) {
    testing_support::WriteFile(g.t.DataDir() / "Datas", "Hints.json",
                               R"({"freeHints":)" + std::to_string(freeHints) + "}");
    g.Start(1);
    HintTools::Instance().SetSolver(app::BestPlaceOnCar);
    g.invariants->Off();  // the parcels here are the test's own
    g.Ctl().isStartLoadBlock = false;
    g.SceneMgr().ClearParveloBlockCotrollers();
    g.Hud().ClearStage();
    auto& hud = g.Hud();
    for (std::int32_t shape : shapes) {
      auto parcel = BlockLoader::Instance().CreateBlock(shape);
      ASSERT_TRUE(parcel && parcel->blockController);
      g.SceneMgr().AddParveloBlockCotroller(parcel->blockController.Get());
      hud.CreateBlock(*parcel, hud.startPos, hud.endPos, 30, true, nullptr);
      ids.push_back(parcel->id);
      g.t.Seconds(4);  // apart on the belt
    }
    ASSERT_EQ(HintTools::Instance().FreeHints(), freeHints);
  }
  void TapHint() { g.Tap(g.Hud().GetNode()->FindDeep("btn_Hint")); }
  HintMarks* Marks() { return HintMarks::Instance(); }
  std::size_t Lit() { return Marks() ? Marks()->Cells().size() : 0; }
  std::vector<std::string> Tips() {
    std::vector<std::string> out;
    for (auto& child : ParveloUICtl::Instance()->TipsContainer->Children())
      if (auto* tip = child->GetComponent<ParveloTips>(); tip && !child->IsDestroyPending())
        out.push_back(tip->GetSavedComponent<engine::Text>(tip->txt_TxtMode)->GetText());
    return out;
  }

  Game g{kStages};
  std::vector<std::int32_t> ids;
};

TEST_F(HintPlay, PastAParcelThatCannotFitTheHintLightsTheNextOneAndMarksItsIcon) {
  Play({kSquare, kDomino});
  TapHint();
  ASSERT_EQ(Lit(), 2u) << "the domino's two cells";
  EXPECT_EQ(Marks()->Parcel(), ids[1]);
  ASSERT_TRUE(Marks()->Badge());
  EXPECT_EQ(Marks()->Badge()->Parent(), g.Hud().GetBlockItem(ids[1])->GetNode())
      << "the lit cells say whose they are";
  EXPECT_EQ(HintTools::Instance().FreeHints(), 2);
  EXPECT_TRUE(Tips().empty());

  // A quick second tap on the same hint spends nothing.
  TapHint();
  EXPECT_EQ(HintTools::Instance().FreeHints(), 2);
  EXPECT_EQ(Marks()->Parcel(), ids[1]);

  // With the square in the hand, the hint still lights the domino.
  Marks()->Hide();
  ASSERT_TRUE(g.PickFromBelt(ids[0]));
  HintTools::Instance().Ask();
  EXPECT_EQ(Marks()->Parcel(), ids[1]);
  EXPECT_EQ(Lit(), 2u);
  EXPECT_EQ(HintTools::Instance().FreeHints(), 1);
}

TEST_F(HintPlay, TwoQuickTapsSpendOneHint) {
  Play({kDomino});
  engine::Vec2 at = Game::Centre(g.Hud().GetNode()->FindDeep("btn_Hint"));
  for (int tap = 0; tap < 2; ++tap) {
    g.Down(at);
    g.Up(at);
    g.t.Frames(1);
  }
  EXPECT_EQ(HintTools::Instance().FreeHints(), 2);
  EXPECT_EQ(Lit(), 2u);
}

class NothingFits : public HintPlay, public ::testing::WithParamInterface<int> {};

TEST_P(NothingFits, ATipSaysToSendTheCarAndNothingIsSpent) {
  const int freeHints = GetParam();
  Play({kSquare, kSquare}, freeHints);
  g.t.Frames(2);  // a video is ready
  TapHint();
  EXPECT_EQ(Lit(), 0u);
  EXPECT_EQ(Tips(), std::vector<std::string>{"Nothing fits this car: send it"});
  EXPECT_EQ(HintTools::Instance().FreeHints(), freeHints);
  g.t.Frames(2);
  EXPECT_FALSE(g.t.App().GetScene().FindActive("AdsOverlay")) << "no video for nothing";
  EXPECT_FALSE(AdsCtl::Instance()->VideoOnScreen());
}

// With free hints left, and with a video to pay.
INSTANTIATE_TEST_SUITE_P(Hints, NothingFits, ::testing::Values(2, 0));

}  // namespace
