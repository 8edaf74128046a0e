// How stage play answers the player, on the headless platform with the shipped
// scene: the marks on the car bed while a parcel is held (checked against what
// the release then does), the settle after a snap, the red return of a refused
// parcel, the heart that breaks when forbidden goods are loaded, and how each
// is felt in the hand.
#include <ostream>

#include <gtest/gtest.h>

#include "framework/AudioSettings.hpp"
#include "play/StageFixture.hpp"
#include "stage/DropPreview.hpp"
#include "ui/ConveyorBelt.hpp"
#include "ui/HeartBreak.hpp"

// Marks print by name in failures.
void PrintTo(DropPreview::Mark m, std::ostream* os) {
  *os << (m == DropPreview::Mark::Fit       ? "Fit"
          : m == DropPreview::Mark::Blocked ? "Blocked"
                                            : "Refused");
}

namespace {

using engine::Vec3;
using Mark = DropPreview::Mark;
using stage_fixture::Game;
using stage_fixture::StageRow;

const std::vector<StageRow> kStages = {
    {1, "1", "1", 8, 8, 1.0, 20, ""},         // dominoes onto two rows of three
    {2, "1", "2", 3, 3, 1.0, 20, "41:3", 3},  // every parcel forbidden, three hearts
};

// Each axis is checked on its own with a tolerance of 0.001, and a miss on one still lets the
// others report.
void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// GoogleTest builds a new fixture for each test, so a test starts with its own Game. The helpers
// assume that g.Start has run, and HoldAt also needs a parcel already picked up.
class StageFeel : public ::testing::Test {
 protected:
  Game g{kStages};

  std::int32_t NextParcel() { return g.NextParcel(); }
  Vec3 On(std::size_t cell) { return g.CarCells()[cell]; }
  // Moves the parcel in the hand so that its node is at `node`, without letting go.
  void HoldAt(Vec3 node) {
    // FingerFor turns the wanted node place into a pointer place, and the frame after the move
    // lets the marks catch up before a test reads them.
    g.Move(g.FingerFor(node));
    g.t.Frames(1);
  }
  std::size_t Drawn(std::string_view sprite) {
    return g.t.Platform().Recorder().Find(std::string(sprite)).size();
  }
  const std::vector<DropPreview::Shown>& Marks() { return DropPreview::Instance()->Marks(); }
};

// A domino's node sits on its right cell; its left cell is one pitch (2) to -x.
// Car 1's cells: 0 1 2 in the first row (x -2, 0, 2), 3 4 5 in the second.
TEST_F(StageFeel, TheMarksOnTheBedAreWhatTheDropDoes) {
  // The cases share one stage and depend on their order. The second loads a domino onto cells 0
  // and 1, which is what blocks the third (left cell over 1) and the fourth (over 0 and 1). The
  // refused parcels take no cells, so 4 and 5 are still free for the last case.
  g.Start(1);
  struct Case {
    const char* what;
    std::size_t node;  // the car cell the domino's node is held over
    // Cells are 2 wide, so an offset below 1 on each axis stays in the same cell: x 2 - 0.6 = 1.4
    // is still within cell 5, which spans 1 to 3.
    Vec3 jitter;       // off the cell's centre, inside it
    // In the order of the parcel's cells, left first, then the node's. Blocked is for a cell that
    // cannot lie where it is; Refused is for one whose own place is free while the other cell
    // spoils the drop.
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {"the left cell hangs off the bed", 0, {-0.2f, 0, 0.5f}, {Mark::Blocked, Mark::Refused}},
      {"both cells over free car cells", 1, {0.4f, 0, -0.3f}, {Mark::Fit, Mark::Fit}},
      {"the left cell over the parcel loaded before",
       2,
       {0.1f, 0, 0.1f},
       {Mark::Blocked, Mark::Refused}},
      {"both cells over the parcel loaded before", 1, {0, 0, 0}, {Mark::Blocked, Mark::Blocked}},
      {"the second row, free", 5, {-0.6f, 0, 0.6f}, {Mark::Fit, Mark::Fit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int32_t id = NextParcel();
    ASSERT_TRUE(g.PickFromBelt(id));
    auto* parcel = g.SceneMgr().GetParveloBlockCotroller(id);
    HoldAt(On(c.node) + c.jitter);
    // Copied, because Marks() returns a reference and the list is empty after the release, while
    // the landing check still needs these places.
    std::vector<DropPreview::Shown> shown = Marks();
    ASSERT_EQ(shown.size(), 2u);
    bool fits = true;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(shown[k].mark, c.marks[k]) << "cell " << k;
      fits = fits && shown[k].mark == Mark::Fit;
    }
    // Each mark lies on the car's grid under its parcel cell.
    std::vector<Vec3> held = parcel->GetBlockPose();
    // Taking the jitter off a held cell gives the centre of the car cell below: held at x 0.4 with
    // jitter 0.4, the mark must be at 0. Height is left out because a held parcel is lifted.
    for (std::size_t k = 0; k < shown.size(); ++k) {
      EXPECT_NEAR(shown[k].at.x, held[k].x - c.jitter.x, 1e-3f);
      EXPECT_NEAR(shown[k].at.z, held[k].z - c.jitter.z, 1e-3f);
    }
    // One bad cell takes the fit sprite from the whole parcel. The other two sprites are summed,
    // since a refused drop may show one of each or two blocked.
    EXPECT_EQ(Drawn(DropPreview::kFitSprite), fits ? 2u : 0u);
    EXPECT_EQ(Drawn(DropPreview::kBlockedSprite) + Drawn(DropPreview::kRefusedSprite),
              fits ? 0u : 2u);

    // Released where the pointer already is, so the drop is judged at the very place the marks
    // were.
    g.Up(g.pointer);
    g.t.Frames(1);
    EXPECT_TRUE(Marks().empty()) << "the marks go with the release";
    EXPECT_EQ(Drawn("Texture/Stage/Drop"), 0u);
    EXPECT_EQ(parcel->isInCar, fits) << "the drop takes the parcel exactly when every mark fits";
    if (fits) {
      std::vector<Vec3> landed = parcel->GetBlockPose();
      for (std::size_t k = 0; k < shown.size(); ++k)
        ExpectNear(landed[k], shown[k].at, "cell " + std::to_string(k) + " lands on its mark");
    }
    g.t.Seconds(0.3);  // a refused parcel's flight back
  }
}

TEST_F(StageFeel, ATutorialTargetDecidesTheMarksAsItDecidesTheDrop) {
  g.Start(1);
  // The target is compared with the lifted node, so the lift is added to the cell's place on the
  // bed.
  g.Ctl().SetLimitPos(On(4) + g.Ctl().blockOffset);  // the held node, lifted
  std::int32_t missed = NextParcel();
  ASSERT_TRUE(g.PickFromBelt(missed));
  HoldAt(On(1));  // free cells, but not the target
  ASSERT_EQ(Marks().size(), 2u);
  EXPECT_EQ(Marks()[0].mark, Mark::Refused);
  EXPECT_EQ(Marks()[1].mark, Mark::Refused);
  g.Up(g.pointer);
  g.t.Frames(1);
  EXPECT_FALSE(g.SceneMgr().GetParveloBlockCotroller(missed)->isInCar);
  g.t.Seconds(0.3);

  std::int32_t hit = NextParcel();
  ASSERT_TRUE(g.PickFromBelt(hit));
  // The parcel is held 0.3 off, inside the limit of 0.5, yet the mark and the landing are expected
  // exactly on cell 4 and not 0.3 beside it.
  HoldAt(On(4) + Vec3{0.3f, 0, 0});  // within half a unit of the target
  ASSERT_EQ(Marks().size(), 2u);
  EXPECT_EQ(Marks()[0].mark, Mark::Fit);
  EXPECT_EQ(Marks()[1].mark, Mark::Fit);
  ExpectNear(Marks()[1].at, On(4), "the node's cell lands on the target");
  g.Up(g.pointer);
  g.t.Frames(1);
  auto* parcel = g.SceneMgr().GetParveloBlockCotroller(hit);
  ASSERT_TRUE(parcel->isInCar);
  ExpectNear(parcel->GetBlockPose()[1], On(4), "and so it does");
}

TEST_F(StageFeel, NoMarksAwayFromTheCarOrOnceTheStageEnds) {
  g.Start(1);
  ASSERT_TRUE(g.PickFromBelt(NextParcel()));
  EXPECT_TRUE(Marks().empty()) << "at the pick-up place, over no car cell";
  HoldAt(On(1));
  ASSERT_EQ(Marks().size(), 2u);
  HoldAt(On(1) + Vec3{0, 0, -25});
  EXPECT_TRUE(Marks().empty()) << "moved off the car again";
  // Marks must be showing again before the stage is cleared, or the empty list afterwards would
  // prove nothing. The parcel is never let go here, so the clearing alone has to remove them.
  HoldAt(On(2));
  ASSERT_EQ(Marks().size(), 2u);
  g.Ctl().ClearStage();
  g.t.Frames(1);
  EXPECT_TRUE(Marks().empty());
  EXPECT_EQ(Drawn("Texture/Stage/Drop"), 0u);
}

TEST_F(StageFeel, ASnapSettlesAndARefusedParcelFliesBackInRed) {
  g.Start(1);
  std::int32_t id = NextParcel();
  auto* parcel = g.SceneMgr().GetParveloBlockCotroller(id);
  auto* picture = parcel->blockSpriteRenderer.Get();
  // The picture's resting place inside the parcel, read before the pick-up. The shake moves the
  // picture against its parcel, and the end of the flight must restore this value exactly.
  const Vec3 place = picture->GetNode()->LocalPosition();
  ASSERT_TRUE(g.PickFromBelt(id));
  g.DropAt(On(1) + Vec3{0, 0, -20});  // beside the car
  EXPECT_LT(picture->color.g, 0.8f) << "tinted red as it leaves";
  EXPECT_NE(picture->GetNode()->LocalPosition().x, place.x) << "and shaking";
  // The extra 0.05 seconds carries the run past the last frame of the flight.
  g.t.Seconds(GameCtl::kReturnFlightSeconds + 0.05);
  EXPECT_EQ(picture->color, engine::Color::White());
  EXPECT_EQ(picture->GetNode()->LocalPosition(), place);

  ASSERT_TRUE(g.PickFromBelt(id));
  g.DropAt(On(1));
  ASSERT_TRUE(parcel->isInCar);
  // Only the picture is animated after a snap. The parcel's node is compared exactly and without
  // waiting, so rules that read its position never see a half-settled place.
  EXPECT_EQ(parcel->GetNode()->Position(), On(1)) << "the rules' place at once";
  EXPECT_NE(picture->GetNode()->LocalScale(), (Vec3{1, 1, 1})) << "the picture is settling";
  g.t.Seconds(ParveloBlockCotroller::kSettleSeconds + 0.05);
  EXPECT_EQ(picture->GetNode()->LocalScale(), (Vec3{1, 1, 1}));
}

TEST_F(StageFeel, LoadingForbiddenGoodsBreaksAHeart) {
  g.Start(2);
  // Counts the heart icons that are switched on. The breaking heart is a separate component, so
  // this number drops at once while the animation still runs.
  auto heartsShown = [&] {
    int n = 0;
    for (int i = 1; i <= 3; ++i)
      n += g.Hud()
               .GetSavedComponent<engine::Image>("img_iconHP" + std::to_string(i))
               ->GetNode()
               ->ActiveSelf();
    return n;
  };
  auto breaking = [&] { return g.Hud().GetNode()->GetComponentsInChildren<HeartBreak>().size(); };
  EXPECT_EQ(heartsShown(), 3);
  EXPECT_EQ(breaking(), 0u) << "a stage's start breaks nothing";
  std::int32_t id = NextParcel();
  ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(id)->isErrorBlock);
  ASSERT_TRUE(g.Load(id, On(0)));
  EXPECT_EQ(g.Ctl().currentHp, 2);
  EXPECT_EQ(heartsShown(), 2) << "the rule's hearts at once";
  auto breaks = g.Hud().GetNode()->GetComponentsInChildren<HeartBreak>();
  ASSERT_EQ(breaks.size(), 1u);
  // Going from 3 hearts to 2 empties the highest slot still full, hence slot 3.
  EXPECT_EQ(breaks[0]->GetNode()->Parent()->Name(), "HeartSlot3") << "the third heart breaks";
  EXPECT_GT(Drawn("Texture/UI/Stage/HeartCracked"), 0u) << "first it swells, cracked";
  g.t.Seconds(HeartBreak::kCrackSeconds + 0.05);
  EXPECT_EQ(Drawn("Texture/UI/Stage/HeartHalfLeft"), 1u);
  EXPECT_EQ(Drawn("Texture/UI/Stage/HeartHalfRight"), 1u) << "then falls apart in two halves";
  EXPECT_GT(Drawn(HeartBreak::kFlashSprite), 0u) << "while the screen flashes";
  // Counted from after the crack, so the whole break is over by then and its halves and flash must
  // be gone.
  g.t.Seconds(HeartBreak::kSeconds);
  EXPECT_EQ(breaking(), 0u);
  EXPECT_EQ(Drawn("Texture/UI/Stage/HeartHalf"), 0u);
  EXPECT_EQ(Drawn(HeartBreak::kFlashSprite), 0u);
  EXPECT_EQ(Drawn("Texture/UI/Stage/HeartFull"), 2u);
  EXPECT_EQ(Drawn("Texture/UI/Stage/HeartEmpty"), 3u) << "the empty heart shows in the third slot";
  EXPECT_EQ(heartsShown(), 2);
}

TEST_F(StageFeel, ASnapIsFeltUnlessVibrationIsOff) {
  g.Start(1);
  // A reference to the platform's own list, so later vibrations show up in it without fetching it
  // again.
  const std::vector<int>& felt = g.t.Platform().Vibrations();
  std::int32_t first = NextParcel();
  ASSERT_TRUE(g.PickFromBelt(first));
  g.DropAt(On(1) + Vec3{0, 0, -20});  // beside the car: it flies back
  EXPECT_TRUE(felt.empty()) << "a refused parcel is not felt";
  // The parcel has to be back before the same one can be loaded.
  g.t.Seconds(GameCtl::kReturnFlightSeconds + 0.05);
  ASSERT_TRUE(g.Load(first, On(1)));
  EXPECT_EQ(felt, std::vector<int>{GameCtl::kSnapVibrationMs});

  net::quillfen::AudioSettings::Instance().VibrationOn(false);
  ASSERT_TRUE(g.Load(NextParcel(), On(4)));
  EXPECT_EQ(felt.size(), 1u) << "switched off, a snap is silent in the hand";
}

TEST_F(StageFeel, ALostHeartIsFeltStrongerThanASnap) {
  g.Start(2);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(id)->isErrorBlock);
  ASSERT_TRUE(g.Load(id, On(0)));
  // Comparing the whole list checks both the strength and that nothing else was felt.
  EXPECT_EQ(g.t.Platform().Vibrations(), std::vector<int>{GameCtl::kHeartLostVibrationMs})
      << "one strong vibration, not a snap besides";
  EXPECT_GT(GameCtl::kHeartLostVibrationMs, GameCtl::kSnapVibrationMs);
}

}  // namespace

namespace {

TEST_F(StageFeel, TheBeltRunsWithTheIconsAndStopsWithThem) {
  g.Start(1);
  auto belts = g.Hud().GetNode()->GetComponentsInChildren<ConveyorBelt>();
  ASSERT_EQ(belts.size(), 1u);
  ConveyorBelt& belt = *belts[0];
  // The left-over proof that the belt is really drawn moving: one x per recorded slat, in drawing
  // order, so two lists can be compared whole.
  auto slatsAt = [&] {
    std::vector<float> xs;
    for (auto* item : g.t.Platform().Recorder().Find("Texture/UI/Stage/ConveyorSlat"))
      xs.push_back(item->sprite.corners[0].x);
    return xs;
  };
  std::int32_t id = NextParcel();
  auto* icon = g.Hud().GetBlockItem(id)->GetNode();
  const float speed = belt.Speed();
  EXPECT_NEAR(speed, (g.Hud().endPos.x - g.Hud().startPos.x) / 20, 1e-3f) << "the icons' speed";
  EXPECT_GT(speed, 0);
  float before = belt.Travel(), iconBefore = icon->Position().x;
  auto drawnBefore = slatsAt();
  // Without slats, the comparison under pause would pass on two empty lists.
  ASSERT_FALSE(drawnBefore.empty());
  g.t.Seconds(0.25);
  EXPECT_NEAR(belt.Travel() - before, icon->Position().x - iconBefore, 0.05f)
      << "slats and icons move together";
  EXPECT_NE(slatsAt(), drawnBefore);

  g.Ctl().PauseGame();
  before = belt.Travel();
  drawnBefore = slatsAt();
  g.t.Frames(15);
  EXPECT_EQ(belt.Travel(), before) << "a paused game holds the belt";
  EXPECT_EQ(slatsAt(), drawnBefore);
  g.Ctl().ContinueGame();
  // Set after the game continues, so the zero speed comes from the lost stage and not from the
  // pause.
  g.Ctl().currentStep = ParveloGameStpe::Lose;
  EXPECT_EQ(belt.Speed(), 0) << "an ended stage's belt stands";
}

}  // namespace
