// The stage-1 tutorial, played through whole frames on the headless platform
// with the shipped tables and templates, by pointer input as a finger gives it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Game.hpp"
#include "app/PackingSolver.hpp"
#include "engine/Camera.hpp"
#include "engine/Canvas.hpp"
#include "engine/Physics.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Resources.hpp"
#include "engine/SpriteRenderer.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "guide/Guide010.hpp"
#include "guide/Guide020Steps.hpp"
#include "guide/GuideMask.hpp"
#include "guide/GuideMgr.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "stage/LayerMgr.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "support/TestApp.hpp"
#include "ui/HintTools.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

namespace {

using engine::Vec2;
using engine::Vec3;

// The shipped scene, which holds the guide manager.
class GuideGame {
 public:
  GuideGame() {
    app::RegisterComponents();
    engine::InstallUi(t.App());
    t.App().Resources().Instantiate("Scene/Main");
    t.Frames(2);  // the main menu
  }

  GameCtl& Ctl() { return *GameCtl::Instance(); }
  StageUI& Hud() { return *StageUI::Instance(); }
  ParveloStageSceneMgr& SceneMgr() { return *ParveloStageSceneMgr::Instance(); }

  // Starts the stage and runs until play has begun (the "StartStage" moment).
  void Start(int stageID) {
    ASSERT_TRUE(Ctl().StartLoadStage(stageID));
    ASSERT_TRUE(RunUntil([&] { return Ctl().currentStep == ParveloGameStpe::Puzzle; }, 10));
    t.Frames(1);
  }
  template <class F>
  bool RunUntil(F done, double seconds = 10) {
    double end = t.App().Time().time + seconds;
    while (!done() && t.App().Time().time < end) t.Frames(1);
    return done();
  }

  // The guides in the guide container.
  std::vector<Guide010*> Guides() {
    std::vector<Guide010*> out;
    for (auto& child : ParveloUICtl::Instance()->GuideContainer->Children())
      if (auto* g = child->GetComponent<Guide010>(); g && !child->IsDestroyPending())
        out.push_back(g);
    return out;
  }
  Guide010* Guide() {
    auto all = Guides();
    return all.size() == 1 ? all.front() : nullptr;
  }
  // Indices of the step nodes shown now.
  std::vector<int> Shown() {
    std::vector<int> out;
    auto* g = Guide();
    if (!g) return out;
    for (std::size_t i = 0; i < g->parveloGuideItems.size(); ++i)
      if (g->parveloGuideItems[i]->GetNode()->ActiveSelf()) out.push_back(static_cast<int>(i));
    return out;
  }
  // Runs until step `index` is the only one shown.
  bool UntilShown(int index) {
    return RunUntil([&] { return Shown() == std::vector<int>{index}; }, 5);
  }
  engine::Node* StepChild(int index, const char* name) {
    return Guide()->parveloGuideItems[static_cast<std::size_t>(index)]->GetNode()->FindDeep(name);
  }

  // ---- input ----
  void Event(engine::PlatformEvent::Type type, Vec2 p) {
    engine::PlatformEvent e;
    e.type = type;
    e.position = p;
    t.Platform().Inject(e);
    pointer = p;
  }
  void Down(Vec2 p) { Event(engine::PlatformEvent::Type::PointerDown, p); }
  void Move(Vec2 p) { Event(engine::PlatformEvent::Type::PointerMove, p); }
  void Up(Vec2 p) { Event(engine::PlatformEvent::Type::PointerUp, p); }
  void Tap(engine::Node* node) {
    Vec2 p = Centre(node);
    Down(p);
    Up(p);
    t.Frames(1);
  }
  static Vec2 Centre(engine::Node* node) { return engine::ScreenCenterOf(node).value(); }
  static Vec2 ScreenOf(Vec3 world) {
    auto s = engine::Camera::Main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  // Moves the parcel in the hand so that its node rests over `ground` and lets go.
  void DropAt(Vec3 ground) {
    ParveloBlockCotroller* held = Ctl().currentSelBlock.Get();
    ASSERT_NE(held, nullptr) << "no parcel in the hand";
    // The parcel in the hand is drawn at the ground and keeps its place against the finger.
    Vec3 now = held->GetNode()->Position();
    Vec2 goal = pointer + ScreenOf({ground.x, 0, ground.z}) - ScreenOf({now.x, 0, now.z});
    Move(goal);
    t.Frames(1);
    Up(goal);
    t.Frames(1);
  }
  // Presses the touch area of touch step `index` (0 or 2).
  void PressTouchArea(int index) {
    Down(Centre(StepChild(index, "con_TouchArea")));
    t.Frames(1);
  }
  // Loads the guide's parcel of touch step `index` at `ground` through its touch area.
  void PlayTouchStep(int index, Vec3 ground) {
    PressTouchArea(index);
    DropAt(ground);
  }
  std::vector<std::int32_t> Parcels() {
    std::vector<std::int32_t> out;
    for (auto& w : SceneMgr().currentBlocks)
      if (auto* c = w.Get()) out.push_back(c->id);
    return out;
  }
  std::size_t Icons() {
    std::size_t n = 0;
    for (auto& w : Hud().uiItems)
      if (w.Get()) ++n;
    return n;
  }

  testing_support::TestApp t;
  Vec2 pointer;
};

// Stage 1's tutorial places (node positions on the ground).
constexpr Vec3 kPlace0{10, 0, 6};
constexpr Vec3 kPlace2{6, 0, 6};
constexpr Vec3 kWrong{-6, 0, -4};  // on the car, far from both marks

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GuideStartTest, LoadsOnlyOnStageOneUntilPassed) {
  struct Case {
    int stage;
    bool passedBefore;
    std::size_t guides;
  };
  for (Case c : {Case{1, false, 1}, Case{2, false, 0}, Case{1, true, 0}}) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.passedBefore ? ", passed" : ""));
    GuideGame g;
    if (c.passedBefore) PlayerDataCtl::Instance().PassGuide(0);
    g.Start(c.stage);
    EXPECT_EQ(g.Guides().size(), c.guides);
    if (c.guides == 0) {
      EXPECT_TRUE(g.Ctl().isStartLoadBlock) << "the stage's own parcels flow";
    }
  }
}

TEST(GuideRunTest, WholeTutorialIsPassedSavedAndRemoved) {
  GuideGame g;
  g.Start(1);
  Guide010* guide = g.Guide();
  ASSERT_NE(guide, nullptr);
  EXPECT_FALSE(g.Ctl().isStartLoadBlock);
  // Only the guide's first parcel, riding in with input held and no step shown.
  ASSERT_EQ(g.Parcels().size(), 1u);
  const std::int32_t first = g.Parcels().front();
  EXPECT_EQ(g.Icons(), 1u);
  EXPECT_TRUE(g.Shown().empty());
  EXPECT_TRUE(ParveloUICtl::Instance()->IsControlMaskShown());
  ASSERT_TRUE(g.UntilShown(0));
  EXPECT_FALSE(ParveloUICtl::Instance()->IsControlMaskShown());
  EXPECT_EQ(guide->uiid, first);
  EXPECT_NEAR(g.Hud().GetBlockItem(first)->GetNode()->Position().x, g.Hud().midPos.x, 1);

  // Step 0: the press takes the first parcel and shows the translucent target.
  g.PressTouchArea(0);
  auto* step0 = dynamic_cast<Guide020Step1*>(guide->parveloGuideItems[0].Get());
  ASSERT_NE(step0, nullptr);
  EXPECT_TRUE(g.Shown().empty());
  ASSERT_NE(g.Ctl().currentSelBlock.Get(), nullptr);
  EXPECT_EQ(g.Ctl().currentSelBlock->id, first);
  ASSERT_TRUE(step0->zaiBlock && step0->zaiBlock->blockController);
  ParveloBlockCotroller* target = step0->zaiBlock->blockController.Get();
  EXPECT_EQ(target->GetNode()->Parent(), g.SceneMgr().CarMapContainer.Get());
  EXPECT_NEAR(Vec3::Distance(target->GetNode()->Position(), Guide010::kStep0Place), 0, 1e-4);
  EXPECT_FLOAT_EQ(target->blockSpriteRenderer->color.a, 0.5f);
  for (auto* box : target->GetNode()->GetComponentsInChildren<engine::BoxCollider>(true))
    EXPECT_FALSE(box->Enabled());
  g.DropAt(kPlace0);
  ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(first)->isInCar);
  EXPECT_EQ(step0->zaiBlock, nullptr);

  // The forbidden parcel rides in; step 1 only once it has stopped.
  EXPECT_EQ(g.Hud().GetBlockItem(first), nullptr);
  ASSERT_TRUE(guide->parveloBlock && guide->parveloBlock->blockController);
  const std::int32_t forbidden = guide->parveloBlock->id;
  EXPECT_TRUE(guide->parveloBlock->blockController->isErrorBlock);
  EXPECT_TRUE(g.Shown().empty());
  ASSERT_TRUE(g.UntilShown(1));
  EXPECT_EQ(guide->uiid, forbidden);
  EXPECT_FALSE(g.Ctl().isLimit);

  // Step 1: the button sends it down the belt; then the second parcel rides in.
  g.Tap(g.StepChild(1, "btn_SendAway"));
  EXPECT_TRUE(g.Shown().empty());
  ASSERT_TRUE(g.RunUntil([&] { return g.Hud().GetBlockItem(forbidden) == nullptr; }, 3));
  EXPECT_EQ(g.SceneMgr().GetParveloBlockCotroller(forbidden), nullptr);
  ASSERT_TRUE(g.UntilShown(2));
  const std::int32_t second = guide->uiid;
  EXPECT_NE(second, forbidden);
  EXPECT_EQ(g.Ctl().currentHp, 3);

  // Step 2 ends the guide: saved as passed, node removed, stage won.
  g.PlayTouchStep(2, kPlace2);
  ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(second)->isInCar);
  EXPECT_TRUE(PlayerDataCtl::Instance().IsPassGuide(0));
  std::string saved = ReadAll(g.t.DataDir() / "Datas" / "PlayerData.json");
  EXPECT_NE(saved.find("\"passGuides\":{\"0\":true}"), std::string::npos) << saved;
  g.t.Frames(1);
  EXPECT_TRUE(g.Guides().empty());
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Win);
  EXPECT_FALSE(g.Ctl().isLimit);
  EXPECT_EQ(g.Ctl().loadedBlock, 3);
  // No parcel of the stage's own flow came in the meantime.
  EXPECT_EQ(g.Parcels().size(), 2u);
}

// A touch step is played up to `index`; returns false when that could not be done.
bool PlayTo(GuideGame& g, int index) {
  g.Start(1);
  if (!g.UntilShown(0)) return false;
  if (index == 0) return true;
  g.PlayTouchStep(0, kPlace0);
  if (!g.UntilShown(1)) return false;
  if (index == 1) return true;
  g.Tap(g.StepChild(1, "btn_SendAway"));
  return g.RunUntil([&] { return g.Shown() == std::vector<int>{2}; }, 5);
}

TEST(GuideRunTest, MissedDropShowsTheTouchStepAgain) {
  for (int index : {0, 2}) {
    SCOPED_TRACE("step " + std::to_string(index));
    GuideGame g;
    ASSERT_TRUE(PlayTo(g, index));
    const std::int32_t parcel = g.Guide()->uiid;
    g.PlayTouchStep(index, kWrong);
    EXPECT_TRUE(g.Shown().empty()) << "hidden while the parcel flies back";
    ASSERT_TRUE(g.UntilShown(index));
    EXPECT_FALSE(g.SceneMgr().GetParveloBlockCotroller(parcel)->isInCar);
    EXPECT_EQ(g.Guide()->currentGuideIndex, index);
    EXPECT_TRUE(g.Ctl().isLimit);
    // The second try at the mark is taken.
    g.PlayTouchStep(index, index == 0 ? kPlace0 : kPlace2);
    EXPECT_TRUE(g.SceneMgr().GetParveloBlockCotroller(parcel)->isInCar);
  }
}

TEST(GuideRunTest, PressAndReleaseWithoutDragShowsThenRemovesTheTarget) {
  GuideGame g;
  ASSERT_TRUE(PlayTo(g, 0));
  auto* step0 = dynamic_cast<Guide020Step1*>(g.Guide()->parveloGuideItems[0].Get());
  g.PressTouchArea(0);
  ASSERT_NE(step0->zaiBlock, nullptr);
  engine::Weak<engine::Node> target(step0->zaiBlock->blockController->GetNode());
  g.Up(g.pointer);
  g.t.Frames(2);
  EXPECT_EQ(step0->zaiBlock, nullptr);
  EXPECT_EQ(target.Get(), nullptr);
  ASSERT_TRUE(g.UntilShown(0)) << "the release was a missed drop";
}

TEST(GuideRunTest, MissedDropOfTheForbiddenParcelInStepOneChangesNothing) {
  GuideGame g;
  ASSERT_TRUE(PlayTo(g, 1));
  const std::int32_t forbidden = g.Guide()->uiid;
  // Taken from its icon and dropped beside the car.
  Vec2 icon = GuideGame::Centre(g.Hud().GetBlockItem(forbidden)->GetNode());
  g.Down(icon);
  g.t.Frames(1);
  g.Move(icon + Vec2{0, 30});
  g.t.Frames(1);
  ASSERT_NE(g.Ctl().currentSelBlock.Get(), nullptr);
  g.DropAt({40, 0, 0});
  g.t.Seconds(1);
  EXPECT_EQ(g.Shown(), std::vector<int>{1});
  EXPECT_EQ(g.Guide()->currentGuideIndex, 1);
  EXPECT_EQ(g.Ctl().currentHp, 3);
}

// Taken from its icon and loaded during step 1, the forbidden parcel costs a heart;
// with the first parcel it also makes stage 1's target of two, so the stage is won
// and the guide ends with it. With a larger target the last step gets its parcel.
TEST(GuideRunTest, ForbiddenParcelLoadedFromItsIconMovesOn) {
  for (int target : {2, 3}) {
    SCOPED_TRACE("target " + std::to_string(target));
    GuideGame g;
    ASSERT_TRUE(PlayTo(g, 1));
    g.Ctl().currentStageData->minNum = target;
    const std::int32_t forbidden = g.Guide()->uiid;
    Vec2 icon = GuideGame::Centre(g.Hud().GetBlockItem(forbidden)->GetNode());
    g.Down(icon);
    g.t.Frames(1);
    g.Move(icon + Vec2{0, 30});
    g.t.Frames(1);
    g.DropAt({-10, 0, -6});
    ASSERT_TRUE(g.SceneMgr().GetParveloBlockCotroller(forbidden)->isInCar);
    EXPECT_EQ(g.Ctl().currentHp, 2);
    EXPECT_EQ(g.Hud().GetBlockItem(forbidden), nullptr);
    if (target == 2) {
      g.t.Frames(2);
      EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Win);
      EXPECT_TRUE(g.Guides().empty());
      EXPECT_TRUE(PlayerDataCtl::Instance().IsPassGuide(0));
      EXPECT_EQ(g.Parcels().size(), 2u) << "no parcel for the last step";
      continue;
    }
    ASSERT_TRUE(g.UntilShown(2));
    const std::int32_t second = g.Guide()->uiid;
    EXPECT_NE(second, forbidden);
    g.PlayTouchStep(2, kPlace2);
    EXPECT_TRUE(g.SceneMgr().GetParveloBlockCotroller(second)->isInCar);
    EXPECT_TRUE(PlayerDataCtl::Instance().IsPassGuide(0));
    g.t.Frames(1);
    EXPECT_TRUE(g.Guides().empty());
  }
}

TEST(GuideRunTest, TheHintAndSendCarTakeNoTapsAndLookDimmedUntilTheTutorialIsOver) {
  GuideGame g;
  ASSERT_TRUE(PlayTo(g, 0));
  HintTools::Instance().SetSolver(app::BestPlaceOnCar);
  engine::Node* hint = g.Hud().GetNode()->FindDeep("btn_Hint");
  engine::Node* send = g.Hud().GetNode()->FindDeep("btn_ChangeNext");
  ASSERT_TRUE(hint && send);
  const std::int32_t freeHints = HintTools::Instance().FreeHints();
  for (engine::Node* button : {hint, send}) {
    EXPECT_FALSE(engine::CanvasGroup::InteractableAt(button)) << button->Name();
    EXPECT_LT(engine::CanvasGroup::AlphaAt(button), 1) << button->Name();
    g.Tap(button);
    g.t.Frames(2);
  }
  EXPECT_EQ(HintTools::Instance().FreeHints(), freeHints) << "no hint spent";
  EXPECT_TRUE(!HintMarks::Instance() || HintMarks::Instance()->Cells().empty());
  EXPECT_FALSE(g.Hud().ConfirmWindow() && g.Hud().ConfirmWindow()->ActiveSelf())
      << "no question that would lose stage 1";
  EXPECT_EQ(g.Ctl().currentStep, ParveloGameStpe::Puzzle);
  EXPECT_EQ(g.Shown(), std::vector<int>{0}) << "the lesson goes on where it was";

  // Once the tutorial is over, both are back.
  g.PlayTouchStep(0, kPlace0);
  ASSERT_TRUE(g.UntilShown(1));
  g.Tap(g.StepChild(1, "btn_SendAway"));
  ASSERT_TRUE(g.UntilShown(2));
  g.PlayTouchStep(2, kPlace2);
  g.t.Frames(2);
  ASSERT_TRUE(g.Guides().empty());
  for (engine::Node* button : {hint, send}) {
    EXPECT_TRUE(engine::CanvasGroup::InteractableAt(button)) << button->Name();
    EXPECT_EQ(engine::CanvasGroup::AlphaAt(button), 1) << button->Name();
  }
}

TEST(GuideRunTest, SecondRunInOneSessionTouchSelectsItsOwnFirstParcel) {
  GuideGame g;
  ASSERT_TRUE(PlayTo(g, 0));
  // The player leaves the stage during the guide: it goes, unpassed.
  g.Ctl().ClearStage();
  ParveloUICtl::Instance()->ShowMainUI();
  g.t.Frames(2);
  EXPECT_TRUE(g.Guides().empty());
  EXPECT_FALSE(g.Ctl().isLimit);
  EXPECT_FALSE(PlayerDataCtl::Instance().IsPassGuide(0));

  ASSERT_TRUE(PlayTo(g, 0));
  const std::int32_t first = g.Guide()->uiid;
  ASSERT_NE(first, 0) << "parcel ids keep counting within a session";
  g.PressTouchArea(0);
  ASSERT_NE(g.Ctl().currentSelBlock.Get(), nullptr);
  EXPECT_EQ(g.Ctl().currentSelBlock->id, first);
  g.DropAt(kPlace0);
  EXPECT_TRUE(g.SceneMgr().GetParveloBlockCotroller(first)->isInCar);
}

TEST(GuideMaskTest, TheCircleIsInPlaceInTheFrameItsStepShows) {
  GuideGame g;
  g.Start(1);
  ASSERT_TRUE(g.UntilShown(0));  // returns in the frame the step came
  auto* mask = g.StepChild(0, "img_Mask")->GetComponent<GuideMask>();
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(mask->imageMask, nullptr);
  EXPECT_EQ(mask->imageMask->vectors["_Center"], (std::vector<float>{mask->x, mask->y, 0, 0}));
  EXPECT_FLOAT_EQ(mask->imageMask->floats["_Silder"], mask->slider);
  EXPECT_GT(mask->slider, 0);
}

TEST(GuideMaskTest, WritesTheHoleOnlyWhileControlled) {
  GuideGame g;
  ASSERT_TRUE(PlayTo(g, 0));
  auto* mask = g.StepChild(0, "img_Mask")->GetComponent<GuideMask>();
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(mask->imageMask, nullptr);
  EXPECT_NE(mask->imageMask,
            engine::Resources().Load<engine::Material>("Prefab/Material/GuideMask"))
      << "each mask owns its material";
  mask->x = 0.25f;
  mask->y = 0.75f;
  mask->slider = 0.2f;
  g.t.Frames(1);
  EXPECT_EQ(mask->imageMask->vectors["_Center"], (std::vector<float>{0.25f, 0.75f, 0, 0}));
  EXPECT_FLOAT_EQ(mask->imageMask->floats["_Silder"], 0.2f);
  mask->isCtl = false;
  mask->slider = 0.9f;
  mask->x = 0;
  g.t.Frames(1);
  EXPECT_FLOAT_EQ(mask->imageMask->floats["_Silder"], 0.2f);
  EXPECT_FLOAT_EQ(mask->imageMask->vectors["_Center"][0], 0.25f);
}

}  // namespace
