// The rewards of the adverts as the screens ask for them: the gold window
// opened by the UI controller, and the doubled timed reward.
#include <gtest/gtest.h>

#include <chrono>

#include "AdsTestKit.hpp"
#include "app/Game.hpp"
#include "data/StringTools.hpp"
#include "engine/Json.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/TimeRewardWindow.hpp"
#include "progress/TimeRewordCtl.hpp"
#include "ui/ParveloTips.hpp"
#include "ui/ParveloUICtl.hpp"

using ads_test::AdsTest;

namespace {

// The UI controller with the containers it fills at wake.
constexpr const char* kUiScene = R"({
  "name": "UI", "layer": "UI",
  "components": [
    {"type": "Canvas"},
    {"type": "ParveloUICtl", "TipsContainer": "TipsContainer", "controlMask": "Mask"}
  ],
  "children": [
    {"name": "StageWindowContainer",
     "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]}]},
    {"name": "AdsWindowContainer",
     "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]}]},
    {"name": "TipsContainer",
     "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]}]},
    {"name": "Mask", "components": [{"type": "RectTransform"}]}
  ]
})";

// Adds the game's own components to the advertising set-up and starts the controller, so the slots
// exist and have asked for videos, but none has arrived. Each test decides with Load which slot
// has one.
class AdsFlow : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    app::RegisterComponents();
    StartAds();
  }

  // Builds the controller from the scene text above. The frame lets it wake and fill its
  // containers before a test uses its windows.
  ParveloUICtl* AddUiController() {
    engine::Template tmpl(*engine::json::Parse(kUiScene));
    engine::Node* root = t.App().Resources().Instantiate(tmpl);
    EXPECT_TRUE(root);
    t.Frames(1);
    return ParveloUICtl::Instance();
  }

  // Read afresh from the knapsack on each call, so a test keeps the amount from before and
  // compares it with a later one.
  std::int64_t Gold() const { return KnapsackCtl::Instance().GetGold(); }
};

TEST_F(AdsFlow, TheGoldButtonBeforeAVideoHasLoadedShowsTheNetworkTip) {
  ParveloUICtl* ui = AddUiController();
  ASSERT_TRUE(ui && ui->adsWindow);
  int finished = 0;
  ui->ShowAdsWindow([&] { ++finished; });
  t.Frames(1);
  const auto before = Gold();

  // Finds the button by name among active nodes, so the tap also fails if the window is not
  // showing.
  Tap("btn_get");
  engine::Node* tips = ui->TipsContainer.Get();
  ASSERT_TRUE(tips);
  ASSERT_EQ(tips->ChildCount(), 1u) << "one tip";
  auto* tip = tips->Child(0)->GetComponent<ParveloTips>();
  ASSERT_TRUE(tip);
  // Compares with the string table's entry, so rewording the message there does not break the
  // test.
  EXPECT_EQ(tip->GetSavedComponent<engine::Text>(tip->txt_TxtMode)->GetText(),
            StringTools::Instance().Text(text_key::kNoNetwork));
  EXPECT_EQ(Gold(), before) << "nothing is added";
  EXPECT_TRUE(ui->adsWindow->GetNode()->ActiveSelf()) << "the window stays open";
  EXPECT_EQ(finished, 0);

  // Once a video is there, the same button pays and runs the caller's action.
  auto video = Load(GoldSlot());
  // The window was left open by the failed try, so it is not opened again and the action given to
  // it earlier is still the one to run. The tap's own two frames bring the video on screen.
  Tap("btn_get");
  video->Verify(true);
  t.Frames(1);
  EXPECT_EQ(Gold(), before + ui->adsWindow->getNum);
  EXPECT_EQ(finished, 1);
  // The first tip is still in the container, so a count of 1 means that no second one was added.
  EXPECT_EQ(tips->ChildCount(), 1u) << "no tip for a success";
}

// Opens the timed reward window with a reward waiting. The order matters: the player's data has to
// exist before the clock moves, or the three hours would not count towards the period, and the
// panel is shown only after they have passed.
class TimedRewardAds : public AdsFlow {
 protected:
  void SetUp() override {
    AdsFlow::SetUp();
    TimeRewordCtl::Ensure();
    // The window is a UI prefab and needs a canvas above it to be laid out; taps aim at the centre
    // of its rectangles.
    engine::Node* canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::Node* node = t.App().Resources().Instantiate("Prefab/UI/TimeRewardWindow", canvas);
    ASSERT_TRUE(node);
    window = node->GetComponent<TimeRewardWindow>();
    ASSERT_TRUE(window);
    PlayerDataCtl::Instance();  // the period starts with the new player
    // Three hours later: the reward is capped, so it does not grow between frames.
    t.Platform().AdvanceClock(std::chrono::hours(3));
    window->ShowPanel();
    t.Frames(2);
    // Read once and reused by the tests as the expected payment, which works only because the
    // capped reward stays the same while frames run.
    value = TimeRewordCtl::Ensure().GetTimeRewordValue();
    ASSERT_GT(value, 0);
  }
  TimeRewardWindow* window = nullptr;
  std::int64_t value = 0;
};

TEST_F(TimedRewardAds, TheDoubledTimedRewardPaysTwice) {
  auto video = Load(TimeSlot());
  const auto before = Gold();
  Tap("btn_GetTimeRewordDouble");
  ASSERT_TRUE(video->OnScreen());
  EXPECT_EQ(Gold(), before) << "nothing before the reward is verified";
  video->Complete();
  video->Verify(true);
  t.Frames(1);
  // With a waiting reward of 50 the gold must rise by 100, in one payment after the verdict. The
  // window then closes itself.
  EXPECT_EQ(Gold(), before + 2 * value);
  EXPECT_FALSE(window->GetNode()->ActiveSelf());
}

TEST_F(TimedRewardAds, WithoutAVideoTheDoubleButtonSaysSoAndPaysNothing) {
  // The tip needs the controller's container to appear in, so this test adds the UI controller
  // that the other two timed tests do without.
  ParveloUICtl* ui = AddUiController();
  ASSERT_TRUE(ui);
  const auto before = Gold();
  Tap("btn_GetTimeRewordDouble");
  t.Frames(1);
  EXPECT_EQ(Gold(), before);
  // A failed request must not use up the waiting reward, so the player can still collect it
  // plainly or try again.
  EXPECT_TRUE(window->GetNode()->ActiveSelf()) << "the period goes on, the window stays";
  engine::Node* tips = ui->TipsContainer.Get();
  ASSERT_TRUE(tips);
  ASSERT_EQ(tips->ChildCount(), 1u) << "the player is told there is no video";
  auto* tip = tips->Child(0)->GetComponent<ParveloTips>();
  EXPECT_EQ(tip->GetSavedComponent<engine::Text>(tip->txt_TxtMode)->GetText(),
            StringTools::Instance().Text(text_key::kNoNetwork));
}

TEST_F(TimedRewardAds, APlainCollectionIsFollowedByTheFullScreenVideo) {
  auto full = Load(FullSlot());
  const auto before = Gold();
  Tap("btn_GetTimeReword");
  // No video has been verified here: the plain reward is paid by the tap itself, and the
  // full-screen video that follows has no say in it.
  EXPECT_EQ(Gold(), before + value);
  t.Frames(1);
  EXPECT_TRUE(full->OnScreen());
}

}  // namespace
