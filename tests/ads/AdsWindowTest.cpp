// The gold advertisement window from its shipped template, with the
// scriptable SDK, played through the pointer dispatch.
#include <gtest/gtest.h>

#include "AdsTestKit.hpp"
#include "ads/AdsWindow.hpp"
#include "data/StageTools.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"

using ads_test::AdsTest;

namespace {

// Plays the gold window from opening to payment. The set-up starts the advertising controller and
// makes the window once, hidden, under a canvas. A test then opens it, presses a button and lets
// the fake video pay or end without a reward. Three things tell the outcome: the gold balance,
// whether the window is still open, and how often the action given to it has run. Opening also
// sets the offer, so anything that should change the price has to happen before Open.
class AdsWindowTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    StartAds();
    engine::Node* canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::Node* container = engine::Node::Create("AdsWindowContainer", canvas);
    container->AddComponent<engine::RectTransform>()->FillParent();
    // As the UI controller does at wake: made once, then hidden.
    engine::Node* node = t.App().Resources().Instantiate("Prefab/UI/AdsWindow", container);
    ASSERT_TRUE(node);
    window = node->GetComponent<AdsWindow>();
    ASSERT_TRUE(window);
    node->SetActive(false);
    t.Frames(1);
  }

  void Open() {
    window->ShowAdWindow([this] { ++finished; });
    t.Frames(1);
  }
  bool IsOpen() const { return window->GetNode()->ActiveInHierarchy(); }
  std::string OfferText() const {
    return window->GetSavedComponent<engine::Text>("txt_GetByAdsNum")->GetText();
  }
  std::int64_t Gold() const { return KnapsackCtl::Instance().GetGold(); }

  AdsWindow* window = nullptr;
  int finished = 0;
};

TEST_F(AdsWindowTest, TheOfferIsTenTimesTheNextStagesCost) {
  // The item is dereferenced without a check, so this may only be asked for stages that are in the
  // table.
  auto cost = [](int stage) { return StageTools::Instance().GetStageItem(stage)->cost; };
  Open();
  // If stage 1 cost 20, the offer would be 200.
  EXPECT_EQ(window->getNum, 10 * cost(1)) << "a new player's next stage is stage 1";
  EXPECT_EQ(OfferText(), std::to_string(10 * cost(1)));

  window->HidePanel();
  // Stages 1 and 2 are now passed, so the next is 3. The different second arguments, 3 and 1, do
  // not affect the price.
  PlayerDataCtl::Instance().PassStage(1, 3);
  PlayerDataCtl::Instance().PassStage(2, 1);
  Open();
  EXPECT_EQ(window->getNum, 10 * cost(3)) << "recomputed each time the window opens";

  // With every stage passed, the highest passed stage sets the price.
  window->HidePanel();
  // The stages are numbered from 1, so the size of the table is also the number of the last stage.
  const int last = static_cast<int>(StageTools::Instance().stageItems.size());
  PlayerDataCtl::Instance().PassStage(last, 2);
  Open();
  EXPECT_EQ(window->getNum, 10 * cost(last));
}

TEST_F(AdsWindowTest, TheGoldButtonBeforeAVideoHasLoadedAddsNothing) {
  Open();
  // Read after opening and before the press, so the difference is the work of the button alone.
  const auto before = Gold();
  Tap("btn_get");
  EXPECT_TRUE(IsOpen()) << "the window stays open";
  EXPECT_EQ(Gold(), before);
  EXPECT_EQ(finished, 0);
}

TEST_F(AdsWindowTest, AVerifiedVideoPaysTheOfferClosesTheWindowAndContinues) {
  auto video = Load(GoldSlot());
  Open();
  const auto before = Gold();
  // Kept before the press, so the payment is compared with what the player was offered.
  const auto offer = window->getNum;
  Tap("btn_get");
  ASSERT_TRUE(video->OnScreen());
  video->Complete();
  video->Verify(true);
  t.Frames(1);
  EXPECT_EQ(Gold(), before + offer);
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(finished, 1);
  // The close follows a reward that has already been paid. It must not pay again.
  video->Close();
  t.Frames(1);
  EXPECT_EQ(Gold(), before + offer) << "paid once";
}

TEST_F(AdsWindowTest, AVideoLeftEarlyPaysNothingAndTheWindowStaysOpen) {
  auto video = Load(GoldSlot());
  Open();
  const auto before = Gold();
  Tap("btn_get");
  // The video ends without a verify callback, so the window gets no answer. It has to stay usable
  // without one.
  video->Skip();
  video->Close();
  t.Frames(1);
  EXPECT_TRUE(IsOpen());
  EXPECT_EQ(Gold(), before);

  // The next video arrives and the same button works.
  auto next = Load(GoldSlot());
  Tap("btn_get");
  ASSERT_TRUE(next->OnScreen());
  next->Verify(true);
  t.Frames(1);
  EXPECT_EQ(Gold(), before + window->getNum);
  // The count is 1 and not 2: the action ran for the second video only, and the abandoned attempt
  // left nothing behind to run later.
  EXPECT_EQ(finished, 1);
}

TEST_F(AdsWindowTest, TheCloseButtonHidesTheWindowWithoutContinuing) {
  Open();
  Tap("btn_Close");
  EXPECT_FALSE(IsOpen());
  // The window is told to continue only after a payment, so closing it by hand must leave the
  // counter at 0.
  EXPECT_EQ(finished, 0);
}

}  // namespace
