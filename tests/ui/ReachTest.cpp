// Every tappable thing of every window and of the HUD can be hit by a fingertip
// on a 390 x 844 phone (1 screen pixel = 1 CSS pixel here): a press anywhere in
// the 44 x 44 square around its centre (48 x 48 for the main buttons) reaches
// it, and nothing else, whatever its drawing's size.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "MenuTestSupport.hpp"
#include "app/StageModel.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Camera.hpp"
#include "engine/Canvas.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"
#include "engine/Ui.hpp"
#include "engine/UiPointer.hpp"
#include "engine/Widgets.hpp"
#include "guide/Guide010.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "ui/StageUI.hpp"

namespace {

using engine::Node;
using engine::Vec2;

// The buttons that move the game on: a fingertip and a little more.
const std::set<std::string> kMain = {
    "btn_StartStage", "btn_GetTimeReword", "btn_GetTimeRewordDouble", "btn_get",
    "btn_OK",         "btn_ContinueStage", "btn_RestartStage",        "btn_QuitStage",
    "btn_Send",       "btn_Keep",          "btn_WinHome",             "btn_WinRestart",
    "btn_WinNext",    "btn_LoseHome",      "btn_LoseRestart",         "btn_ChangeNext",
    "btn_Play",       "btn_Leave",         "btn_Stay",                "btn_SendAway"};

bool Takes(const Node& n) {
  for (auto& c : n.Components())
    if (auto* h = dynamic_cast<engine::PointerHandler*>(c.get());
        h && c->IsActiveAndEnabled() && (h->PointerKinds() & (engine::pointer::kClick | engine::pointer::kDown)))
      return true;
  return false;
}

// The node a press at `p` goes to: from the topmost element found up to the
// first node that takes presses.
const Node* Target(Vec2 p) {
  auto hits = engine::RaycastUi(p);
  if (hits.empty()) return nullptr;
  for (const Node* n = hits.front().node; n; n = n->Parent())
    if (Takes(*n)) return n;
  return nullptr;
}

std::string PathOf(const Node* n) {
  std::string path;
  for (; n && n->Parent(); n = n->Parent()) path = "/" + n->Name() + path;
  return path;
}

class Reach : public menu_test::Screens {
 protected:
  void SetUp() override {
    screenAtStart = {390, 844};
    // A returning player with gold, three stages passed and the timed reward waiting.
    testing_support::WriteFile(
        SaveFolder(), "PlayerData.json",
        R"({"stageData":{"1":3,"2":3,"3":3},"passGuides":{"0":true},"getChapterBox":{},)"
        R"("isShowPhone":true,"showTime":"2026-01-01T00:00:00+00:00","totalXP":0,)"
        R"("lastGetTimeReword":"2026-01-01T00:00:00+00:00","isGetInitGuid":true})");
    testing_support::WriteFile(SaveFolder(), "Knapsack.json",
                               R"([{"id":50002,"name":"Gold","num":5000,"desc":""}])");
    Start();
    Seconds(1);
  }

  // Checks every tappable thing the player can press now; with a window in
  // front, that nothing behind it takes a press.
  void Check(const std::string& screen, const std::string& front = "") {
    Frames(50);  // windows have come in (frames: a paused game's time stands still)
    int found = 0;
    std::vector<const Node*> nodes;
    auto collect = [&](auto&& self, const Node* n) -> void {
      if (!n->ActiveInHierarchy()) return;
      if (Takes(*n)) nodes.push_back(n);
      for (auto& child : n->Children()) self(self, child.get());
    };
    collect(collect, app->GetScene().Root());
    if (auto* persistent = app->GetScene().PersistentRoot()) collect(collect, persistent);
    for (const Node* n : nodes) {
      auto centre = engine::ScreenCenterOf(n);
      if (!centre || Target(*centre) != n) continue;  // covered by a window now
      ++found;
      if (!front.empty() && PathOf(n).find("/" + front + "/") == std::string::npos)
        ADD_FAILURE() << screen << ": " << PathOf(n) << " takes presses behind " << front;
      const float half = (kMain.count(n->Name()) ? 48.0f : 44.0f) / 2 - 0.5f;
      for (float dx : {-half, 0.0f, half})
        for (float dy : {-half, 0.0f, half}) {
          const Node* got = Target(*centre + Vec2{dx, dy});
          EXPECT_EQ(got, n) << screen << ": " << PathOf(n) << " misses a press " << dx << ", "
                            << dy << " from its centre" << (got ? ", which goes to " + PathOf(got) : "");
        }
    }
    EXPECT_GT(found, 0) << screen << ": nothing to press";
  }

  // Drags the parcel in the hand until its node stands over `ground`, and lets go.
  void DropAt(Vec2 from, engine::Vec3 ground) {
    auto* held = GameCtl::Instance()->currentSelBlock.Get();
    ASSERT_NE(held, nullptr) << "no parcel in the hand";
    auto screen = [](engine::Vec3 w) {
      auto s = engine::Camera::Main()->WorldToScreenPoint(w);
      return Vec2{s.x, s.y};
    };
    const engine::Vec3 now = held->GetNode()->Position();
    const Vec2 to = from + screen({ground.x, 0, ground.z}) - screen({now.x, 0, now.z});
    platform->Inject({engine::PlatformEvent::Type::PointerMove, 0, to});
    Frames(1);
    platform->Inject({engine::PlatformEvent::Type::PointerUp, 0, to});
    Frames(1);
  }
};

TEST_F(Reach, EveryWindowAndTheHudOnA390x844Phone) {
  Check("the main menu");
  Tap("MainUI/btn_Settings");
  Check("the settings", "SettingsWindow");
  Tap("SettingsWindow/btn_Close");
  Seconds(0.5);
  Tap("con_Point01/StageSlot");
  Check("the stage window", "StageWindow");
  Tap("StageWindow/btn_Close");
  Seconds(0.5);
  Tap("btn_AddCoin");
  Check("the gold for a video", "AdsWindow");
  Tap("AdsWindow/btn_Close");
  Seconds(0.5);

  Tap("con_Point01/StageSlot");
  Tap("btn_StartStage");
  Seconds(4);
  Check("the stage HUD");
  Tap("btn_Pause");
  Check("the pause window", "PauseWindow");
  Tap("PauseWindow/btn_Settings");
  Check("the settings over the pause window", "SettingsWindow");
  Tap("SettingsWindow/btn_OK");
  Frames(30);
  Tap("btn_ContinueStage");
  Seconds(0.5);
  Tap("btn_ChangeNext");  // stage 1 has one car: the question comes at once
  ASSERT_TRUE(Shown("ConfirmWindow"));
  Check("the last car's question", "ConfirmWindow");
  Tap("ConfirmWindow/btn_Send");
  for (int i = 0; i < 40 && !Shown("con_Lose"); ++i) Seconds(0.5);
  ASSERT_TRUE(Shown("con_Lose"));
  Check("the lose report", "ReportWindow");

  Tap("btn_LoseRestart");
  Seconds(3);
  auto& game = *GameCtl::Instance();
  game.currentHp = 3;
  game.isStartLoadBlock = false;
  game.currentStep = ParveloGameStpe::Win;
  PlayerDataCtl::Instance().PassStage(game.currentStageData->id, 3);
  StageUI::Instance()->ShowReportWindow(ReportType::Win);
  Seconds(2);
  Check("the win report", "ReportWindow");
}

TEST_F(Reach, TheDailyWindowAndTheQuestionBeforeLeavingTheDaily) {
  // A day whose stage the bot proves within its first candidates.
  using namespace std::chrono;
  clockAtStart = time_point_cast<engine::Ticks>(sys_days{year{2027} / 2 / 1} + 12h);
  Start();
  DailyDelivery::Instance().SetProver([](const StageItem& stage, std::uint64_t seed) {
    return app::PlayStageModel(stage, seed).win;
  });
  Frames(DailyDelivery::kCandidates * DailyDelivery::kProofSeeds + 2);
  Tap("MainUI/btn_Daily");
  ASSERT_TRUE(Shown("DailyWindow"));
  Check("the daily window", "DailyWindow");
  Tap("DailyWindow/btn_Play");
  Seconds(4);
  Tap("btn_Pause");
  Tap("btn_QuitStage");
  ASSERT_TRUE(Shown("LeaveWindow"));
  Check("the question before leaving the daily", "LeaveWindow");
}

TEST_F(Reach, TheTimedRewardATipTheVideoAndTheTutorialsSteps) {
  // A new player (the tutorial still to come) whose timed reward is waiting, with
  // the desktop's adverts: a video to skip, then one to close.
  testing_support::WriteFile(
      SaveFolder(), "PlayerData.json",
      R"({"stageData":{},"passGuides":{},"getChapterBox":{},"isShowPhone":true,)"
      R"("showTime":"2026-01-01T00:00:00+00:00","totalXP":0,)"
      R"("lastGetTimeReword":"2026-01-01T00:00:00+00:00","isGetInitGuid":true})");
  engine::ads::SimulatedAdsOptions options;
  options.loadDelaySeconds = 0.2;
  options.videoSeconds = 1;
  sdkAtStart = engine::ads::MakeSimulatedAdsSdk(options);
  using namespace std::chrono;
  clockAtStart = time_point_cast<engine::Ticks>(sys_days{year{2026} / 1 / 1} + 3h);
  Start();
  Seconds(1);

  Tap("con_Point02/StageSlot");  // locked: a tip says why
  ASSERT_TRUE(Shown("TipsWindow"));
  Check("a tip over the map");
  Seconds(3);

  Tap("btn_GetTimeRewordtime");
  ASSERT_TRUE(Shown("TimeRewardWindow"));
  Check("the timed-reward window", "TimeRewardWindow");
  Tap("btn_GetTimeRewordDouble");
  Frames(2);
  ASSERT_TRUE(Shown(engine::ads::overlay::kSkip));
  Check("a video running", "AdsOverlay");
  Tap(engine::ads::overlay::kSkip);
  ASSERT_TRUE(Shown(engine::ads::overlay::kClose));
  Check("a video skipped", "AdsOverlay");
  Tap(engine::ads::overlay::kClose);
  Seconds(1);
  Tap("btn_GetTimeRewordDouble");
  Frames(2);
  Seconds(options.videoSeconds + 0.5);
  ASSERT_TRUE(Shown(engine::ads::overlay::kClose));
  Check("a video played to its end", "AdsOverlay");
  Tap(engine::ads::overlay::kClose);
  Seconds(4);  // the gold counts up and the window goes

  Tap("con_Point01/StageSlot");
  Tap("btn_StartStage");
  for (int i = 0; i < 20 && !Shown("Guide010/Step1"); ++i) Seconds(0.5);
  ASSERT_TRUE(Shown("Guide010/Step1"));
  Check("the tutorial's first step");
  const Vec2 touch = *engine::ScreenCenterOf(Find("Guide010/Step1/con_TouchArea"));
  platform->Inject({engine::PlatformEvent::Type::PointerDown, 0, touch});
  Frames(2);
  DropAt(touch, Guide010::kStep0Place);
  for (int i = 0; i < 20 && !Shown("Guide010/Step2"); ++i) Seconds(0.5);
  ASSERT_TRUE(Shown("Guide010/Step2"));
  Check("the tutorial's second step");
  Tap("Guide010/Step2/btn_SendAway");
  for (int i = 0; i < 20 && !Shown("Guide010/Step3"); ++i) Seconds(0.5);
  ASSERT_TRUE(Shown("Guide010/Step3"));
  Check("the tutorial's last step");
}

}  // namespace
