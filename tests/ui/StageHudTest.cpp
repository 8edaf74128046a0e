// The stage HUD and the UI controller: picking a parcel from its icon (hold,
// drag, tap), the belt, the counters, the pause button, the control mask and
// tips, and what touch input does with presses on the HUD.
#include <gtest/gtest.h>

#include "engine/Application.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "play/StageFixture.hpp"
#include "stage/BlockLoader.hpp"

namespace {

using engine::Vec2;
using engine::Vec3;
using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;
using stage_fixture::Game;
using stage_fixture::StageRow;

// The counters test relies on this row: its 20 is the total from which loaded parcels are
// subtracted, and its 8 is the target in "3/8".
const std::vector<StageRow> kStages = {
    {1, "1", "2", 20, 8, 1.0, 20, "41:1"},
};

// Each test gets its own running game, already in stage 1 with a first icon on the belt. The
// pointers are borrowed from that game's nodes.
class StageHud : public ::testing::Test {
 protected:
  void SetUp() override {
    g.Start(1);
    // The first icon rides in some time after the start, so up to 3 seconds are allowed before
    // front() is read.
    g.RunUntil([&] { return !g.Hud().uiItems.empty(); }, 3);
    icon = g.Hud().uiItems.front().Get();
    picture = icon->GetSavedComponent<engine::Image>(icon->img_CurrentBlockIcon)->GetNode();
    // Each event appends its id, so the size of the list counts selections, including repeated
    // ones of the same parcel.
    EventCenter::Instance().AddListener(
        EventKey::SelBlock,
        Listener<std::int32_t>(this, [this](std::int32_t id) { selected.push_back(id); }));
  }

  Game g{kStages};
  ParveloBlockUI* icon = nullptr;
  engine::Node* picture = nullptr;
  std::vector<std::int32_t> selected;
};

TEST_F(StageHud, ATapSelectsNothingAndUndoesItsPressVisual) {
  Vec2 at = Game::Centre(icon->GetNode());
  float rest = picture->LocalPosition().y;
  g.Down(at);
  g.t.Frames(1);
  EXPECT_FLOAT_EQ(picture->LocalPosition().y, rest + icon->buttonDownCtl->downDepth);
  // Stays under the half second that would turn the press into a hold.
  g.t.Seconds(0.3);
  g.Up(at);
  // Together with the 0.3 s before the release this makes 0.8 s, so a hold timer still running
  // after the release would show up as a selection.
  g.t.Seconds(0.5);
  EXPECT_TRUE(selected.empty());
  EXPECT_FLOAT_EQ(picture->LocalPosition().y, rest);
  EXPECT_TRUE(picture->ActiveSelf());
  EXPECT_FALSE(g.Ctl().currentSelBlock);
}

TEST_F(StageHud, HoldingHalfASecondSelectsOnce) {
  Vec2 at = Game::Centre(icon->GetNode());
  g.Down(at);
  // 0.45 s and then 0.1 s more bracket the half-second limit: nothing at 0.45, one selection by
  // 0.55.
  g.t.Seconds(0.45);
  EXPECT_TRUE(selected.empty());
  g.t.Seconds(0.1);
  EXPECT_EQ(selected, std::vector<std::int32_t>{icon->id});
  EXPECT_FALSE(picture->ActiveSelf());
  EXPECT_EQ(g.Ctl().currentSelBlock->id, icon->id);
  // The parcel is shown lifted, above the finger.
  Vec3 shown = g.Ctl().currentSelBlock->GetNode()->Position();
  EXPECT_NEAR(shown.y, g.Ctl().blockOffset.y, 1e-4);
  // Screen y grows upwards here, so a larger y is higher than the finger.
  EXPECT_GT(Game::DrawnOf(shown).y, at.y);
  // A drag that follows keeps the parcel where the finger takes it.
  g.Move(at + Vec2{0, 40});
  g.t.Frames(1);
  EXPECT_EQ(selected.size(), 2u);  // the drag start selects the icon again...
  EXPECT_NEAR(Game::DrawnOf(g.Ctl().currentSelBlock->GetNode()->Position()).y,
              Game::DrawnOf(shown).y + 40, 0.5);  // ...in place
  g.Up(at + Vec2{0, 40});
  g.t.Frames(1);
  EXPECT_EQ(selected.size(), 2u);
}

TEST_F(StageHud, ADragSelectsAtOnceAndTheHoldNeverFires) {
  Vec2 at = Game::Centre(icon->GetNode());
  g.Down(at);
  g.t.Seconds(0.2);
  g.Move(at + Vec2{0, 30});
  g.t.Frames(1);
  EXPECT_EQ(selected, std::vector<std::int32_t>{icon->id});
  // The press is now 0.8 s old, past the hold limit; a hold the drag had not cancelled would have
  // added a second id.
  g.t.Seconds(0.6);
  EXPECT_EQ(selected.size(), 1u);
}

TEST_F(StageHud, FingerMovesOnTheTouchPlaneMoveTheParcelTwice) {
  Vec2 at = Game::Centre(icon->GetNode());
  g.Down(at);
  g.Move(at + Vec2{0, 30});
  // The drag has to be under way before the position is read, or picking the parcel up would be
  // measured as part of the move.
  g.t.Frames(2);
  auto* parcel = g.Ctl().currentSelBlock.Get();
  ASSERT_NE(parcel, nullptr);
  Vec3 before = parcel->GetNode()->Position();
  Vec3 plane = Game::PlaneAt(g.pointer);
  // The finger goes to the pixel that shows a point one unit further along x on the touch plane,
  // so the expected parcel move is an exact 2.
  g.Move(Game::ScreenOf(plane + Vec3{1, 0, 0}));
  g.t.Frames(1);
  Vec3 moved = parcel->GetNode()->Position() - before;
  EXPECT_NEAR(moved.x, 2, 1e-3);
  EXPECT_NEAR(moved.z, 0, 1e-3);
  // And the lifted parcel, drawn at the ground, stays under the finger on screen.
  Vec2 drawn = Game::DrawnOf(parcel->GetNode()->Position());
  Vec2 shownBefore = Game::DrawnOf(before);
  // Although the parcel covers twice the distance in the world, its drawing must shift by as many
  // pixels as the finger, within half a pixel.
  EXPECT_NEAR(drawn.x - shownBefore.x, g.pointer.x - Game::ScreenOf(plane).x, 0.5);
}

TEST_F(StageHud, PressesOnTheHudPickNoParcelAndAReleaseWithoutOnePublishesNothing) {
  int touchUps = 0;
  EventCenter::Instance().AddListener(EventKey::TouchUp, Listener<>(this, [&] { ++touchUps; }));
  // A parcel lying in the world right under the top bar.
  auto* parcel = g.SceneMgr().GetParveloBlockCotroller(icon->id);
  auto* bar = g.Hud().GetNode()->FindDeep("TopBar");
  Vec2 press = Game::Centre(bar);
  Vec3 eye = engine::Camera::Main()->Eye();
  Vec3 plane = Game::PlaneAt(press);
  // Extends the line from the eye through the pressed point down to y = 0, so the parcel lies on
  // the ground exactly behind the bar. With the eye at height 20 and the plane at 10 the factor is
  // 20 / (20 - 10) = 2.
  parcel->GetNode()->Position(eye + (plane - eye) * (eye.y / (eye.y - plane.y)));
  g.Down(press);
  g.t.Frames(1);
  g.Up(press);
  g.t.Frames(1);
  EXPECT_FALSE(g.Ctl().currentSelBlock);
  // With no parcel in the hand, the release must not publish TouchUp.
  EXPECT_EQ(touchUps, 0);
  // The same press where no HUD covers the parcel picks it up.
  parcel->GetNode()->Position({0, 0, -8});
  g.Down(Game::ScreenOf({0, 0, -8}));
  g.t.Frames(1);
  EXPECT_EQ(g.Ctl().currentSelBlock.Get(), parcel);
  g.Up(g.pointer);
  g.t.Frames(1);
  EXPECT_EQ(touchUps, 1);
}

TEST_F(StageHud, TheBeltMovesIconsOnTheirOwnAndClearStageStopsThemQuietly) {
  auto& hud = g.Hud();
  int ends = 0;
  g.invariants->Off();  // a parcel of the test's own rides the belt
  auto parcel = BlockLoader::Instance().CreateBlock(2);
  g.SceneMgr().AddParveloBlockCotroller(parcel->blockController.Get());
  hud.CreateBlock(*parcel, hud.startPos, hud.midPos, 0.5f, false, [&](std::int32_t) { ++ends; });
  // Long enough for the ride to the middle stop to end, so its callback has run once and the icon
  // stands still.
  g.t.Seconds(0.6);
  auto* stopped = hud.GetBlockItem(parcel->id);
  ASSERT_NE(stopped, nullptr);  // kept at the middle stop
  EXPECT_NEAR(stopped->GetNode()->Position().x, hud.midPos.x, 0.01);
  EXPECT_EQ(ends, 1);

  ASSERT_GE(hud.uiItems.size(), 2u);
  // Taken before clearing, to be compared after the wait.
  int stageEnds = g.Ctl().removedNum;
  g.Ctl().isStartLoadBlock = false;  // no more parcels, as the tutorial stops them
  hud.ClearStage();
  // A ride that survived the clearing would have time to finish and would change one of the two
  // counts below.
  g.t.Seconds(25);
  EXPECT_TRUE(hud.uiItems.empty());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(g.Ctl().removedNum, stageEnds);  // no end-of-ride ran for them
}

TEST_F(StageHud, HeartsShowAtMostThreeAndTheNumber) {
  auto& hud = g.Hud();
  auto shown = [&] {
    int n = 0;
    // ActiveSelf adds 0 or 1 for each of img_iconHP1 to img_iconHP3.
    for (int i = 1; i <= 3; ++i)
      n += hud.GetSavedComponent<engine::Image>("img_iconHP" + std::to_string(i))
               ->GetNode()
               ->ActiveSelf();
    return n;
  };
  auto* number = hud.GetSavedComponent<engine::Text>(hud.txt_Hp);
  // With 5 lives the hearts stop at 3 while the number still says 5; 0 checks that the last heart
  // goes out too.
  for (auto [hp, hearts] : {std::pair{5, 3}, std::pair{2, 2}, std::pair{0, 0}}) {
    g.Ctl().currentHp = hp;
    hud.ChangeHP();
    EXPECT_EQ(shown(), hearts) << hp;
    EXPECT_EQ(number->GetText(), std::to_string(hp));
  }
  hud.AddBlock();
  hud.AddBlock();
  hud.AddBlock();
  EXPECT_EQ(hud.GetSavedComponent<engine::Text>(hud.txt_PassCondition)->GetText(), "3/8");
  // This counter follows the parcels loaded onto the belt, not the AddBlock calls, so it is
  // computed from the live count.
  EXPECT_EQ(hud.GetSavedComponent<engine::Text>(hud.txt_SurplusBlocks)->GetText(),
            std::to_string(20 - g.Ctl().loadedBlock));
  EXPECT_TRUE(hud.GetSavedComponent<engine::Image>(hud.img_Forbidden)->GetSprite());
}

TEST_F(StageHud, ThePauseButtonStopsGameTime) {
  auto* pause = g.Hud().GetSavedComponent<engine::Button>(g.Hud().btn_Pause)->GetNode();
  g.Tap(pause);
  EXPECT_EQ(g.t.App().TimeScale(), 0);
  EXPECT_TRUE(g.Hud().pauseWindow->GetNode()->ActiveSelf());
  Vec3 at = icon->GetNode()->Position();
  std::int32_t spawned = g.Ctl().loadedBlock;
  // Frames still pass while the time scale is 0, so a belt or loader that ignored the scale would
  // move on here.
  g.t.Frames(120);
  EXPECT_EQ(icon->GetNode()->Position(), at);
  EXPECT_EQ(g.Ctl().loadedBlock, spawned);
  g.Ctl().ContinueGame();
  g.t.Frames(2);
  EXPECT_NE(icon->GetNode()->Position(), at);
}

TEST(UiController, TheMaskDoesNotNestAndTipsStackInTheirContainer) {
  Game g({{1, "1", "2", 4, 1, 1.0, 10, ""}});
  auto& ui = *ParveloUICtl::Instance();
  ui.ShowControlMask();
  ui.ShowControlMask();
  ui.HideControlMask();
  // Two shows and one hide leave it hidden: the mask is on or off, not counted.
  EXPECT_FALSE(ui.IsControlMaskShown());

  auto* first = ui.ShowTips(std::string("请检查网络链接！"));
  auto* second = ui.ShowTips(std::string("again"));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  for (auto* tip : {first, second}) {
    EXPECT_EQ(tip->GetNode()->Parent(), ui.TipsContainer.Get());
    auto* rect = tip->GetNode()->GetComponent<engine::RectTransform>();
    // Zero offsets put the edges of the tip exactly on its anchors.
    EXPECT_EQ(rect->OffsetMin(), (Vec2{0, 0}));
    EXPECT_EQ(rect->OffsetMax(), (Vec2{0, 0}));
  }
  EXPECT_EQ(first->GetSavedComponent<engine::Text>(first->txt_TxtMode)->GetText(),
            "请检查网络链接！");
  // The three layouts: which children each one shows.
  auto visible = [](ParveloTips* tip) {
    // One digit for each part, in the order icon text, icon, plain text, centre image, so "0010"
    // means only the plain text shows. A part missing from the first three adds no digit, and the
    // comparison then fails on length.
    std::string out;
    for (const std::string& name : {tip->txt_IconMode, tip->img_TipsIcon, tip->txt_TxtMode})
      if (auto* n = tip->GetNode()->FindDeep(name)) out += n->ActiveSelf() ? "1" : "0";
    out += tip->GetNode()->FindDeep(tip->con_CenterImage)->ActiveSelf() ? "1" : "0";
    return out;
  };
  EXPECT_EQ(visible(first), "0010");
  // The same tip is switched from layout to layout, so each one must also hide what the one before
  // it showed.
  first->ShowNoGoldTips();
  EXPECT_EQ(visible(first), "1100");
  EXPECT_TRUE(first->GetSavedComponent<engine::Image>(first->img_TipsIcon)->GetSprite());
  first->ShowCenterImageTips("x", nullptr);
  EXPECT_EQ(visible(first), "0001");
  // Tips remove themselves after a while.
  g.t.Seconds(2.5);
  // Both tips are gone, the switched one and the untouched one.
  EXPECT_EQ(ui.TipsContainer->ChildCount(), 0u);
}

}  // namespace
