// The stage on tall phones, as drawn: the car and the belt use the height. Beside
// a 1080 x 1920 phone, the bands left empty above the car and between the car
// and the belt grow no more than half again (or than the height itself), the car is drawn no
// smaller (a narrow one grows with the height), it stays on the screen between the HUD's strip and
// the belt, and the HUD keeps clear of the notch and the home indicator.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "play/StageFixture.hpp"

namespace {

using stage_fixture::Game;
using stage_fixture::Phone;
using stage_fixture::StageRow;

// The game's widest car, the fixture's widest bed, and a 3 x 3 bed.
const std::vector<StageRow> kStages = {
    {1, "11", "2", 200, 50, 1.0, 4.0, ""},
    {2, "10", "2", 200, 50, 1.0, 4.0, ""},
    {3, "3", "2", 200, 50, 1.0, 4.0, ""},
};

const Phone kTall[] = {
    {"1080x2340", {1080, 2340}, {}},
    {"1080x2340Notch", {1080, 2340}, {.left = 0, .right = 0, .top = 130, .bottom = 100}},
    {"1080x2520", {1080, 2520}, {}},
    {"1440x3120", {1440, 3120}, {.left = 0, .right = 0, .top = 170, .bottom = 120}},
};

// Screen bounds of everything drawn with a picture whose path contains `needle`.
struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  bool Empty() const { return x1 < x0; }
};
Box Drawn(Game& g, const std::string& needle) {
  Box b;
  for (const auto* item : g.t.Platform().Recorder().Find(needle)) {
    if (item->isText) continue;
    for (const engine::Vec2& c : item->sprite.corners) {
      b.x0 = std::min(b.x0, c.x), b.x1 = std::max(b.x1, c.x);
      b.y0 = std::min(b.y0, c.y), b.y1 = std::max(b.y1, c.y);
    }
  }
  return b;
}

// What a player sees of a stage at rest: the HUD's lower edge, the car, the belt.
struct Layout {
  float screenHeight = 0, screenWidth = 0;
  Box strip, car, belt, pause, send;
  float Above() const { return strip.y0 - car.y1; }
  float Between() const { return car.y0 - belt.y1; }
};
Layout Look(const Phone& phone, int stage) {
  Game g(kStages, 1, phone);
  g.Start(stage);
  g.t.Frames(1);
  Layout l;
  l.screenWidth = static_cast<float>(phone.screen.width);
  l.screenHeight = static_cast<float>(phone.screen.height);
  l.strip = Drawn(g, "Texture/UI/Stage/Hint");
  Box bar = Drawn(g, "Texture/UI/Stage/TopBar");
  l.strip.y0 = std::min(l.strip.y0, bar.y0);
  l.car = Drawn(g, "Texture/Stage/CarChassis");
  Box cab = Drawn(g, "Texture/Stage/CarCab");
  l.car.x0 = std::min(l.car.x0, cab.x0), l.car.x1 = std::max(l.car.x1, cab.x1);
  l.car.y0 = std::min(l.car.y0, cab.y0), l.car.y1 = std::max(l.car.y1, cab.y1);
  l.belt = Drawn(g, "Texture/UI/Stage/Conveyor");
  l.pause = Drawn(g, "Texture/UI/Stage/ButtonPause");
  l.send = Drawn(g, "Texture/UI/Stage/ButtonNextCar");
  return l;
}

class TallScreen : public ::testing::TestWithParam<Phone> {};

TEST_P(TallScreen, TheCarAndTheBeltUseTheHeight) {
  const Phone& phone = GetParam();
  const float scale = static_cast<float>(phone.screen.width) / 1080.0f;
  for (int stage : {1, 2, 3}) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    Layout ref = Look(Phone{}, stage);
    Layout tall = Look(phone, stage);
    ASSERT_FALSE(tall.car.Empty() || tall.belt.Empty() || tall.strip.Empty());
    // On the screen, between the HUD's strip and the belt.
    EXPECT_GE(tall.car.x0, 0);
    EXPECT_LE(tall.car.x1, tall.screenWidth);
    EXPECT_GT(tall.Above(), 0);
    EXPECT_GT(tall.Between(), 0);
    // No band much larger than on the 9:16 phone (in the same canvas units): half
    // again at most, or as much as the height between the HUD's strips grew.
    const float usable = (tall.screenHeight - phone.safe.top - phone.safe.bottom) / scale;
    const float refBand = ref.strip.y0 - ref.belt.y1;
    const float allow = std::max(1.5f, (refBand + usable - 1920) / refBand);
    EXPECT_LE(tall.Above() / scale, allow * ref.Above())
        << "above the car: " << tall.Above() / scale << " against " << ref.Above();
    EXPECT_LE(tall.Between() / scale, allow * ref.Between())
        << "between car and belt: " << tall.Between() / scale << " against " << ref.Between();
    // The car is never drawn smaller; one with room across grows with the height.
    const float grown = (tall.car.y1 - tall.car.y0) / scale / (ref.car.y1 - ref.car.y0);
    EXPECT_GE(grown, 0.999f);
    if (stage == 3) {
      EXPECT_GT(grown, 1.1f);
    }
  }
}

TEST_P(TallScreen, TheHudKeepsClearOfTheNotchAndTheHomeIndicator) {
  const Phone& phone = GetParam();
  Layout l = Look(phone, 3);
  ASSERT_FALSE(l.pause.Empty() || l.send.Empty());
  EXPECT_LE(l.pause.y1, l.screenHeight - phone.safe.top);
  EXPECT_LE(l.strip.y1, l.screenHeight);
  EXPECT_GE(l.send.y0, phone.safe.bottom);
  EXPECT_GE(l.belt.y0, phone.safe.bottom);
}

INSTANTIATE_TEST_SUITE_P(Phones, TallScreen, ::testing::ValuesIn(kTall),
                         [](const auto& info) { return std::string("On") + info.param.name; });

TEST(NineBySixteen, TheStageLooksAsTheSceneLaysItOut) {
  // The scene's own camera: a 1080 x 1920 phone without a safe area changes nothing.
  Game g(kStages, 1, Phone{});
  g.Start(1);
  auto* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(camera->fieldOfView, 15.19f, 1e-3f);
  EXPECT_NEAR(camera->GetNode()->Position().z, -4.5f, 1e-3f);
  EXPECT_NEAR(g.SceneMgr().GetBlockStartPos(1).z, -11.7f, 1e-3f);
}

}  // namespace
