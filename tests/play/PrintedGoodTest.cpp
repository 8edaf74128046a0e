// The good printed on a parcel reads on a phone, and the belt keeps its parcels
// apart. On the game's own tables, on a 390 x 844 and a 412 x 915 phone and on a
// 1080 x 1920 screen (taken as 390 CSS pixels across): every shape is laid on the
// belt of the densest stage that brings it, then taken in the hand, and the drawn
// size of its good is measured. On the belt the good of every picture of every shape
// is at least 28 CSS pixels; in the hand, drawn where it would land on the car, it is
// as large as the car's cells allow. Through the whole belt of the densest stage, frame by
// frame, no two parcels on the belt touch, each is whole on the screen and clear of
// SEND CAR and the hint, and its press area is at least 44 x 44 CSS pixels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Game.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/StageTools.hpp"
#include "engine/Canvas.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/BlockLoader.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloBlockCotroller.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "support/TestApp.hpp"
#include "ui/StageUI.hpp"

namespace {

using engine::Vec2;

constexpr float kReadable = 28;  // CSS pixels
constexpr float kFingertip = 44;
// In the hand and on the car a cell is as large as the car's: 26 CSS pixels on the
// game's widest car on a 390-pixel phone, where a good on one cell prints at 18.6.
constexpr float kInHand = 18;
// Every good is drawn in a square of 60 picture units around its place, scaled
// by its group's transform (the pictures of docs/content.md).
constexpr float kGoodBox = 60;

struct Phone {
  const char* name;
  engine::ScreenSize screen;
  float cssWidth;  // CSS pixels across
};
const Phone kPhones[] = {
    {"390x844", {390, 844}, 390},
    {"412x915", {412, 915}, 412},
    {"1080x1920", {1080, 1920}, 390},
};

// What a picture says of its good: its width in picture units and the scale of the
// group that prints the good.
struct Print {
  float width = 0, scale = 0;
};
Print ReadPrint(const std::string& path) {
  std::ifstream in(testing_support::ShippedAssets() / (path + ".svg"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string svg = text.str();
  // The number written after the first `key` at or after `from`; 0 when there is none.
  auto number = [&](std::size_t from, const std::string& key) {
    auto at = from == std::string::npos ? from : svg.find(key, from);
    return at == std::string::npos ? 0.0f : std::strtof(svg.c_str() + at + key.size(), nullptr);
  };
  Print p;
  p.width = number(svg.find("<svg"), " width=\"");
  // The group that prints the good: <g transform="translate(x y) [rotate(a)] scale(s)">.
  const auto group = svg.find("<g transform=\"translate(");
  const auto end = group == std::string::npos ? group : svg.find('>', group);
  const auto scale = group == std::string::npos ? group : svg.find("scale(", group);
  if (scale != std::string::npos && scale < end) p.scale = number(scale, "scale(");
  return p;
}

struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  float W() const { return x1 - x0; }
  float H() const { return y1 - y0; }
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
Box ScreenBox(const engine::RectTransform* rect) {
  Box b;
  for (Vec2 c : rect->WorldCorners()) {
    Vec2 p = engine::CanvasToScreen(c);
    b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
  }
  return b;
}
engine::RectTransform* RectOf(engine::Node* node) {
  return node ? node->GetComponent<engine::RectTransform>() : nullptr;
}

// The game on the headless platform with its shipped tables.
class Game {
 public:
  Game(const Phone& phone, std::uint64_t seed = 1)
      : t(testing_support::ShippedAssets(), seed), phone_(phone) {
    t.Platform().SetScreen(phone.screen);
    PlayerDataCtl::Instance().PassGuide(0);  // stage 1 plays its own parcels
    app::RegisterComponents();
    engine::InstallUi(t.App());
    t.App().Resources().Instantiate("Scene/Main");
    t.Frames(2);
  }
  GameCtl& Ctl() { return *GameCtl::Instance(); }
  StageUI& Hud() { return *StageUI::Instance(); }

  void Start(int stageID) {
    ASSERT_TRUE(Ctl().StartLoadStage(stageID));
    for (int i = 0; i < 600 && Ctl().currentStep != ParveloGameStpe::Puzzle; ++i) t.Frames(1);
    ASSERT_EQ(Ctl().currentStep, ParveloGameStpe::Puzzle) << "stage " << stageID;
    t.Frames(120);  // the car has driven in
  }
  // Screen pixels to CSS pixels.
  float Css(float px) const {
    return px * phone_.cssWidth / static_cast<float>(phone_.screen.width);
  }
  // The drawn size of the good on a picture drawn `drawnWidth` screen pixels wide, CSS pixels.
  float Good(const std::string& path, float drawnWidth) const {
    Print p = ReadPrint(path);
    EXPECT_GT(p.width, 0) << path;
    EXPECT_GT(p.scale, 0) << path;
    return p.width > 0 ? Css(drawnWidth / p.width * kGoodBox * p.scale) : 0;
  }
  // Widest drawing of the picture `path` on the screen now (the world's parcels), screen pixels.
  float DrawnWidth(const std::string& path) {
    float widest = 0;
    for (const auto* item : t.Platform().Recorder().Find(path)) {
      if (item->isText || item->spritePath != path) continue;
      Box b;
      for (Vec2 c : item->sprite.corners) {
        b.x0 = std::min(b.x0, c.x), b.x1 = std::max(b.x1, c.x);
        b.y0 = std::min(b.y0, c.y), b.y1 = std::max(b.y1, c.y);
      }
      if (b.x1 > 0 && b.x0 < static_cast<float>(phone_.screen.width) && b.y1 > 0 &&
          b.y0 < static_cast<float>(phone_.screen.height))
        widest = std::max(widest, b.W());
    }
    return widest;
  }
  void Event(engine::PlatformEvent::Type type, Vec2 p) {
    engine::PlatformEvent e;
    e.type = type;
    e.position = p;
    t.Platform().Inject(e);
  }

  testing_support::TestApp t;

 private:
  Phone phone_;
};

// The shapes a stage brings, ordinary and forbidden.
std::vector<std::int32_t> ShapesOf(const StageItem& stage) {
  std::vector<std::int32_t> out(stage.blockIDArr.begin(), stage.blockIDArr.end());
  for (auto& [shape, count] : stage.hazardIdMap) out.push_back(shape);
  return out;
}

class PrintedGood : public ::testing::TestWithParam<Phone> {};

TEST_P(PrintedGood, ReadsOnTheBeltAndInTheHandOfTheDensestStageThatBringsIt) {
  const Phone& phone = GetParam();
  // The tables live with the game that read them: what the stages say is copied out.
  struct Densest {
    std::int32_t stage = 0;
    float ratio = 0;  // blockSpan / moveTime: less is denser
  };
  std::map<std::int32_t, Densest> worst;  // shape -> densest stage that brings it
  {
    Game probe(phone);
    for (const StageItem& stage : StageTools::Instance().stageItems) {
      const float ratio = stage.blockSpan / stage.moveTime;
      for (std::int32_t shape : ShapesOf(stage)) {
        Densest& w = worst[shape];
        if (w.stage == 0 || ratio < w.ratio) w = {stage.id, ratio};
      }
    }
  }
  std::map<std::int32_t, std::vector<std::int32_t>> byStage;
  for (auto& [shape, densest] : worst) byStage[densest.stage].push_back(shape);
  ASSERT_GT(worst.size(), 20u);

  for (auto& [stageID, shapes] : byStage) {
    Game g(phone);
    g.Start(stageID);
    g.Ctl().isStartLoadBlock = false;  // the belt brings nothing more: each parcel is alone
    g.Hud().ClearStage();
    StageUI& hud = g.Hud();
    for (std::int32_t shapeID : shapes) {
      SCOPED_TRACE("stage " + std::to_string(stageID) + ", shape " + std::to_string(shapeID));
      auto parcel = BlockLoader::Instance().CreateBlock(shapeID);
      ASSERT_TRUE(parcel && parcel->blockController);
      ParveloStageSceneMgr::Instance()->AddParveloBlockCotroller(parcel->blockController.Get());
      const std::string path =
          parcel->itemData->picPaths.at(static_cast<std::size_t>(parcel->picIndex));
      hud.CreateBlock(*parcel, hud.midPos, hud.midPos, 0.05f, false, nullptr);
      g.t.Frames(2);
      ParveloBlockUI* icon = hud.GetBlockItem(parcel->id);
      ASSERT_NE(icon, nullptr);
      auto* image = icon->GetNode()->FindDeep("img_CurrentBlockIcon");
      const Box onBelt = ScreenBox(RectOf(image));
      // Wider parcels are drawn smaller to keep apart and on the screen: their goods
      // are printed larger than a cell, along a bar or over the meeting of cells. Every
      // picture of the shape is drawn at the size of the one on the belt.
      float belt = 0;
      for (const std::string& picture : parcel->itemData->picPaths) {
        const float good = g.Good(picture, onBelt.W());
        EXPECT_GE(good, kReadable) << picture << " on the belt";
        if (picture == path) belt = good;
      }

      // Taken in the hand: the picture is drawn at the car's scale, where it would land.
      const Vec2 at{(onBelt.x0 + onBelt.x1) / 2, (onBelt.y0 + onBelt.y1) / 2};
      g.Event(engine::PlatformEvent::Type::PointerDown, at);
      g.t.Frames(1);
      g.Event(engine::PlatformEvent::Type::PointerMove, at + Vec2{0, 30});
      g.t.Frames(2);
      ASSERT_EQ(g.Ctl().currentSelBlock.Get(), parcel->blockController.Get());
      // Drawn where it would land, at the car's own scale: its cells as large as the
      // stage's widest car leaves room for across the screen.
      const float hand = g.Good(path, g.DrawnWidth(path));
      EXPECT_GE(hand, kInHand) << path << " in the hand";
      std::printf("[ %s ] stage %d shape %d %s: belt %.1f, hand %.1f CSS px\n", phone.name, stageID,
                  shapeID, path.c_str(), belt, hand);
      g.Event(engine::PlatformEvent::Type::PointerUp, at + Vec2{0, 30});
      g.t.Frames(30);  // it flies back to the belt
      hud.RemoveBlockItem(parcel->id);
      g.t.Frames(1);
    }
  }
}

TEST_P(PrintedGood, BeltParcelsNeverTouchThroughTheDensestStage) {
  const Phone& phone = GetParam();
  int stageID = 0;  // the densest stage
  {
    Game probe(phone);
    float least = 0;
    for (const StageItem& stage : StageTools::Instance().stageItems)
      if (stageID == 0 || stage.blockSpan / stage.moveTime < least) {
        stageID = stage.id;
        least = stage.blockSpan / stage.moveTime;
      }
    ASSERT_NE(stageID, 0);
  }
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Game g(phone, seed);
    g.Start(stageID);
    StageUI& hud = g.Hud();
    auto* send = RectOf(hud.GetNode()->FindDeep("btn_ChangeNext"));
    auto* hint = RectOf(hud.GetNode()->FindDeep("btn_Hint"));
    ASSERT_TRUE(send && hint);
    const float width = static_cast<float>(phone.screen.width);
    const float height = static_cast<float>(phone.screen.height);
    std::size_t most = 0;
    int faults = 0;
    const int frames =
        static_cast<int>((g.Ctl().currentStageData->totalNum * g.Ctl().currentStageData->blockSpan +
                          g.Ctl().currentStageData->moveTime) *
                         60);
    for (int f = 0; f < frames && faults < 5 && g.Ctl().currentStep == ParveloGameStpe::Puzzle;
         ++f) {
      g.t.Frames(1);
      std::vector<Box> parcels;
      for (auto& weak : hud.uiItems) {
        ParveloBlockUI* icon = weak.Get();
        if (!icon) continue;
        Box picture = ScreenBox(RectOf(icon->GetNode()->FindDeep("img_CurrentBlockIcon")));
        Box press = ScreenBox(RectOf(icon->GetNode()));
        if (picture.x0 < -0.5f || picture.x1 > width + 0.5f || picture.y0 < 0 ||
            picture.y1 > height || picture.Overlaps(ScreenBox(send)) ||
            picture.Overlaps(ScreenBox(hint)) || g.Css(std::min(press.W(), press.H())) < kFingertip)
          ++faults, ADD_FAILURE() << "frame " << f << ": parcel " << icon->id
                                  << " off the screen, over a button or too small to press";
        for (const Box& other : parcels)
          if (other.Overlaps(picture))
            ++faults, ADD_FAILURE() << "frame " << f << ": parcel " << icon->id
                                    << " touches the one before it";
        parcels.push_back(picture);
      }
      most = std::max(most, parcels.size());
    }
    EXPECT_GE(most, 3u) << "the belt was never full";
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, PrintedGood, ::testing::ValuesIn(kPhones),
                         [](const auto& info) { return std::string("On") + info.param.name; });

}  // namespace
