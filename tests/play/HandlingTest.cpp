// The parcel in the player's hand, as a finger moves it: it sits above the
// finger, stays on the screen, is drawn over the HUD and right over the cells
// it would take, and reaches every cell of the widest car from either end of
// the belt, on a 9:16 phone, a tall one and a tall one with a notch and a home
// indicator.
#include <algorithm>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/Widgets.hpp"
#include "play/StageFixture.hpp"
#include "stage/DropPreview.hpp"
#include "stage/HeldParcel.hpp"

namespace {

using engine::Vec2;
using engine::Vec3;
using stage_fixture::Game;
using stage_fixture::Phone;
using stage_fixture::StageRow;

// Single cells onto the widest bed: one parcel a second, four seconds on the belt;
// stage 2 on the game's widest car.
const std::vector<StageRow> kStages = {
    {1, "10", "2", 200, 18, 1.0, 4.0, ""},
    {2, "11", "2", 200, 55, 1.0, 4.0, ""},
};

const Phone kPhones[] = {
    {"1080x1920", {1080, 1920}, {}},
    {"1080x2340", {1080, 2340}, {}},
    {"1080x2340Notch", {1080, 2340}, {.left = 0, .right = 0, .top = 130, .bottom = 100}},
    {"1080x2520", {1080, 2520}, {}},
};

// Where a parcel's cells are drawn, as a screen rectangle (x0, y0, x1, y1).
struct Drawn {
  float x0, y0, x1, y1;
};
Drawn DrawnCells(ParveloBlockCotroller& c) {
  Drawn d{1e9f, 1e9f, -1e9f, -1e9f};
  for (Vec3 cell : c.GetBlockPose())
    for (Vec3 corner : {Vec3{-1, 0, -1}, Vec3{1, 0, 1}}) {
      Vec2 p = Game::DrawnOf(cell + corner);
      d.x0 = std::min(d.x0, p.x), d.x1 = std::max(d.x1, p.x);
      d.y0 = std::min(d.y0, p.y), d.y1 = std::max(d.y1, p.y);
    }
  return d;
}

class HandlingOn : public ::testing::Test {
 protected:
  explicit HandlingOn(const Phone& phone)
      : g(kStages, 1, phone),
        screen{static_cast<float>(phone.screen.width), static_cast<float>(phone.screen.height)} {}
  Game g;
  Vec2 screen;

  // The newest parcel's id once it has come onto the belt.
  std::int32_t NextParcel() { return g.NextParcel(); }
  // Runs until the parcel's icon is drawn on the screen at its first or its
  // last place of the ride; false when it never is.
  bool WaitOnBelt(std::int32_t id, bool atEnd) {
    double spawned = g.t.App().Time().time;
    auto onScreen = [&] {
      auto* icon = g.Hud().GetBlockItem(id);
      if (!icon) return false;
      float x = Game::Centre(icon->GetNode()).x;
      return x > 20 && x < screen.x - 20;
    };
    if (!g.RunUntil(onScreen, 5)) return false;
    if (!atEnd) return true;
    // The end: the last frame the icon is on the screen before its ride ends.
    double ride = g.Ctl().currentStageData->moveTime;
    while (g.t.App().Time().time < spawned + ride - 0.1) {
      g.t.Frames(1);
      if (!onScreen()) return false;
      if (g.t.App().Time().time >= spawned + ride - 0.25) break;
    }
    return onScreen();
  }
};

class Handling : public HandlingOn, public ::testing::WithParamInterface<Phone> {
 protected:
  Handling() : HandlingOn(GetParam()) {}
};

TEST_P(Handling, AParcelOffTheBeltIsShownAboveTheFingerAndFollowsIt) {
  g.Start(1);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(WaitOnBelt(id, false));
  ASSERT_TRUE(g.PickFromBelt(id));
  auto& held = *g.Ctl().currentSelBlock.Get();
  Drawn d = DrawnCells(held);
  // Centred across on the finger, its lowest edge clear above the fingertip.
  EXPECT_NEAR((d.x0 + d.x1) / 2, g.pointer.x, 1.0f);
  EXPECT_GT(d.y0, g.pointer.y + 60);
  EXPECT_NEAR(held.GetNode()->Position().y, g.Ctl().blockOffset.y, 1e-4f);
  // It keeps that place against the finger wherever the finger goes on screen.
  const float gap = d.y0 - g.pointer.y;
  for (Vec2 to : {Vec2{300, 700}, Vec2{800, 1100}, Vec2{540, 400}}) {
    g.Move(to);
    g.t.Frames(1);
    Drawn now = DrawnCells(held);
    EXPECT_NEAR((now.x0 + now.x1) / 2, to.x, 1.0f) << to.x << "," << to.y;
    EXPECT_NEAR(now.y0 - to.y, gap, 1.0f) << to.x << "," << to.y;
  }
}

TEST_P(Handling, TheParcelInTheHandNeverLeavesTheScreen) {
  g.Start(1);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(WaitOnBelt(id, false));
  ASSERT_TRUE(g.PickFromBelt(id));
  auto& held = *g.Ctl().currentSelBlock.Get();
  for (Vec2 to : {Vec2{0, 900}, Vec2{screen.x, 900}, Vec2{540, screen.y}, Vec2{0, screen.y},
                  Vec2{screen.x, 0}}) {
    g.Move(to);
    g.t.Frames(1);
    Drawn d = DrawnCells(held);
    EXPECT_GE(d.x0, -0.5f) << to.x << "," << to.y;
    EXPECT_LE(d.x1, screen.x + 0.5f) << to.x << "," << to.y;
    EXPECT_GE(d.y0, -0.5f) << to.x << "," << to.y;
    EXPECT_LE(d.y1, screen.y + 0.5f) << to.x << "," << to.y;
  }
  // Back in the middle it is above the finger again: the edges did not move the grip.
  g.Move({540, 900});
  g.t.Frames(1);
  Drawn d = DrawnCells(held);
  EXPECT_NEAR((d.x0 + d.x1) / 2, 540, 1.0f);
  EXPECT_GT(d.y0, 960);
}

TEST_P(Handling, AParcelPickedOnTheCarKeepsItsGripPoint) {
  g.Start(1);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(WaitOnBelt(id, false));
  ASSERT_TRUE(g.Load(id, g.CarCells()[7]));
  auto& parcel = *g.SceneMgr().GetParveloBlockCotroller(id);
  Vec2 press = Game::ScreenOf(parcel.GetBlockPose().front() + Vec3{0.6f, 0, 0.4f});
  g.Down(press);
  g.t.Frames(1);
  ASSERT_EQ(g.Ctl().currentSelBlock.Get(), &parcel);
  Vec2 before = Game::DrawnOf(parcel.GetBlockPose().front());
  g.Move(press + Vec2{-150, 90});
  g.t.Frames(1);
  Vec2 after = Game::DrawnOf(parcel.GetBlockPose().front());
  EXPECT_NEAR(after.x - before.x, -150, 1.0f);
  EXPECT_NEAR(after.y - before.y, 90, 1.0f);
}

TEST_P(Handling, TheHeldParcelIsDrawnOverTheHud) {
  g.Start(1);
  std::int32_t id = NextParcel();
  ASSERT_TRUE(WaitOnBelt(id, false));
  ASSERT_TRUE(g.PickFromBelt(id));
  auto& held = *g.Ctl().currentSelBlock.Get();
  g.Move({540, screen.y - 60});  // up into the top strip
  g.t.Frames(2);
  const std::string picture = held.blockSpriteRenderer->SpritePath();
  auto& frame = g.t.Platform().Recorder().LastFrame();
  auto index = [&](const std::string& path) {
    std::ptrdiff_t at = -1;
    for (std::size_t i = 0; i < frame.size(); ++i)
      if (!frame[i].isText && frame[i].spritePath == path) at = static_cast<std::ptrdiff_t>(i);
    return at;
  };
  ASSERT_GE(index("Texture/UI/Stage/TopBar"), 0);
  EXPECT_GT(index(picture), index("Texture/UI/Stage/TopBar"));
  // Let go: back on the belt it is drawn with the world again (under the HUD).
  g.Up(g.pointer);
  g.RunUntil([&] { return !g.Ctl().currentSelBlock; }, 2);
  g.t.Frames(1);
  EXPECT_FALSE(held.blockSpriteRenderer->overCanvases);
}

INSTANTIATE_TEST_SUITE_P(Phones, Handling, ::testing::ValuesIn(kPhones),
                         [](const auto& info) { return std::string("On") + info.param.name; });

// From either end of the belt, every cell of the widest bed can be filled: the
// finger that puts the parcel there stays on the screen.
class FromTheBeltEnd : public HandlingOn,
                       public ::testing::WithParamInterface<std::tuple<Phone, bool>> {
 protected:
  FromTheBeltEnd() : HandlingOn(std::get<0>(GetParam())) {}
  // Fills the cells with single parcels, each taken off the belt at its start or its end.
  void Fill(const std::vector<Vec3>& cells, bool atEnd) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      std::int32_t id = NextParcel();
      ASSERT_TRUE(WaitOnBelt(id, atEnd)) << "cell " << i;
      ASSERT_TRUE(g.PickFromBelt(id)) << "cell " << i;
      Vec2 finger = g.FingerFor(cells[i]);
      EXPECT_TRUE(finger.x >= 0 && finger.x <= screen.x && finger.y >= 0 && finger.y <= screen.y)
          << "cell " << i << " needs the finger at " << finger.x << "," << finger.y;
      g.DropAt(cells[i]);
      auto* c = g.SceneMgr().GetParveloBlockCotroller(id);
      ASSERT_TRUE(c && c->isInCar) << "cell " << i;
    }
  }
};

TEST_P(FromTheBeltEnd, TheGamesWidestCarReachesItsCorners) {
  g.Start(2);
  std::vector<Vec3> cells = g.CarCells();
  ASSERT_EQ(cells.size(), 55u);
  Fill({cells.front(), cells[10], cells[44], cells.back()}, std::get<1>(GetParam()));
  EXPECT_EQ(g.Ctl().usedBlockNum, 4);
}

TEST_P(FromTheBeltEnd, EveryCarCellCanBeFilled) {
  const bool atEnd = std::get<1>(GetParam());
  g.Start(1);
  std::vector<Vec3> cells = g.CarCells();
  ASSERT_EQ(cells.size(), 18u);
  Fill(cells, atEnd);
  EXPECT_EQ(g.Ctl().usedBlockNum, 18);
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Win);
}

INSTANTIATE_TEST_SUITE_P(Ends, FromTheBeltEnd,
                         ::testing::Combine(::testing::ValuesIn(kPhones),
                                            ::testing::Values(false, true)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Last" : "First");
                         });

// Where the player sees the parcel land: for shapes of one to three rows over
// cars of every size, at touch points across the bed, the marks show the cells
// the drop takes, and the parcel in the hand is drawn within 2 pixels of them
// (its picture covers its cells' rectangle), with the marks drawn over it. Its
// lowest edge sits the same distance above the finger whatever its rows and
// whatever car the view is fitted to.
const int kLandingCars[] = {1, 3, 10, 11};  // beds of 2 x 3, 3 x 3, 3 x 6, 5 x 11
const int kLandingShapes[] = {2, 1, 8, 3};  // one cell, a domino, a square, an L of three rows

std::vector<StageRow> LandingStages() {
  std::vector<StageRow> rows;
  for (int car : kLandingCars)
    for (int shape : kLandingShapes)
      rows.push_back({car * 10 + shape, std::to_string(car), std::to_string(shape), 50, 50, 30.0,
                      90.0, ""});
  return rows;
}

struct Quad {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void Add(Vec2 p) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
};

class Landing : public ::testing::TestWithParam<Phone> {};

TEST_P(Landing, TheParcelIsDrawnOverTheCellsItsDropTakes) {
  const Phone phone = GetParam();
  float firstGap = -1;
  for (int car : kLandingCars)
    for (int shape : kLandingShapes) {
      if (car == 1 && shape == 3) continue;  // three rows never fit a bed of two
      SCOPED_TRACE("car " + std::to_string(car) + ", shape " + std::to_string(shape));
      Game g(LandingStages(), 1, phone);
      g.Start(car * 10 + shape);
      std::int32_t id = g.NextParcel();
      auto* parcel = g.SceneMgr().GetParveloBlockCotroller(id);
      ASSERT_NE(parcel, nullptr);
      const std::string picture = parcel->blockSpriteRenderer->SpritePath();
      auto pickFromBelt = [&] {
        g.RunUntil([&] { return g.Hud().GetBlockItem(id) && !g.Ctl().currentSelBlock; }, 3);
        return g.PickFromBelt(id);
      };
      ASSERT_TRUE(pickFromBelt());
      // Where the picture in the hand is drawn (its shadow, drawn first, has the same one).
      auto drawnPicture = [&](std::ptrdiff_t* index) {
        Quad q;
        auto& frame = g.t.Platform().Recorder().LastFrame();
        for (std::size_t i = 0; i < frame.size(); ++i)
          if (!frame[i].isText && frame[i].spritePath == picture) {
            q = {};
            for (Vec2 c : frame[i].sprite.corners) q.Add(c);
            *index = static_cast<std::ptrdiff_t>(i);
          }
        return q;
      };
      g.t.Frames(1);
      std::ptrdiff_t at = -1;
      Quad taken = drawnPicture(&at);
      ASSERT_GE(at, 0);
      const float gap = taken.y0 - g.pointer.y;
      if (firstGap < 0) firstGap = gap;
      EXPECT_GT(gap, 40) << "clear of the fingertip";
      EXPECT_NEAR(gap, firstGap, 1.0f) << "the same distance above the finger for every shape";

      std::vector<Vec3> cells = g.CarCells();
      const Vec3 offsets[] = {{0, 0, 0}, {0.8f, 0, -0.7f}, {-0.9f, 0, 0.6f}};
      const std::size_t stride = cells.size() > 20 ? 4 : 1;
      int accepted = 0;
      for (std::size_t k = 0; k < cells.size(); k += stride) {
        SCOPED_TRACE("car cell " + std::to_string(k));
        auto* held = g.Ctl().currentSelBlock.Get();
        ASSERT_EQ(held, parcel);
        Vec3 node = held->GetNode()->Position();
        Vec3 first = held->GetBlockPose().front();
        Vec3 aim = cells[k] + offsets[k / stride % 3] - (first - node);
        g.Move(g.FingerFor({aim.x, 0, aim.z}));
        g.t.Frames(1);
        std::vector<DropPreview::Shown> marks = DropPreview::Instance()->Marks();
        if (marks.empty()) continue;  // not over the car (the edge of the view held it back)
        ASSERT_EQ(marks.size(), parcel->GetBlockPose().size());
        Quad ghost;
        for (auto& m : marks)
          for (Vec3 corner : {Vec3{-1, 0, -1}, Vec3{1, 0, 1}}) ghost.Add(Game::ScreenOf(m.at + corner));
        std::ptrdiff_t pictureAt = -1;
        Quad drawn = drawnPicture(&pictureAt);
        EXPECT_NEAR(drawn.x0, ghost.x0, 2.0f);
        EXPECT_NEAR(drawn.x1, ghost.x1, 2.0f);
        EXPECT_NEAR(drawn.y0, ghost.y0, 2.0f);
        EXPECT_NEAR(drawn.y1, ghost.y1, 2.0f);
        auto& frame = g.t.Platform().Recorder().LastFrame();
        std::ptrdiff_t markAt = -1;
        for (std::size_t i = 0; i < frame.size(); ++i)
          if (frame[i].spritePath.rfind("Texture/Stage/Drop", 0) == 0)
            markAt = static_cast<std::ptrdiff_t>(i);
        EXPECT_GT(markAt, pictureAt) << "the marks show over the parcel";

        const bool fits = std::all_of(marks.begin(), marks.end(), [](auto& m) {
          return m.mark == DropPreview::Mark::Fit;
        });
        const bool wasInCar = parcel->isInCar;
        g.Up(g.pointer);
        g.t.Frames(1);
        if (fits) {
          ++accepted;
          ASSERT_TRUE(parcel->isInCar);
          std::vector<Vec3> rest = parcel->GetBlockPose();
          for (std::size_t c = 0; c < rest.size(); ++c) {
            EXPECT_NEAR(rest[c].x, marks[c].at.x, 1e-3f) << "cell " << c;
            EXPECT_NEAR(rest[c].z, marks[c].at.z, 1e-3f) << "cell " << c;
          }
          g.t.Frames(12);  // the landing's squash has played
          ASSERT_TRUE(g.PickFromCar(*parcel));
          continue;
        }
        EXPECT_EQ(parcel->isInCar, wasInCar) << "a refused drop takes no cell";
        ASSERT_TRUE(g.RunUntil([&] {
          return !g.Ctl().currentSelBlock && g.Ctl().currentStep == ParveloGameStpe::Puzzle;
        }, 2));
        g.t.Frames(1);
        if (parcel->isInCar)
          ASSERT_TRUE(g.PickFromCar(*parcel));
        else
          ASSERT_TRUE(pickFromBelt());
      }
      EXPECT_GT(accepted, 0) << "some drops are taken";
    }
}

INSTANTIATE_TEST_SUITE_P(Phones, Landing,
                         ::testing::Values(Phone{"1080x1920", {1080, 1920}, {}},
                                           Phone{"1080x2340", {1080, 2340}, {}}),
                         [](const auto& info) { return std::string("On") + info.param.name; });

}  // namespace
