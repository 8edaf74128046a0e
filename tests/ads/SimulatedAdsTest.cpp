// The desktop's simulated advertising SDK through the frame loop: load delays
// in real (unscaled) time, failures, and the overlay a shown video puts in
// front of the game, played through the pointer dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/AdsSdk.hpp"
#include "engine/Ui.hpp"
#include "support/TestApp.hpp"

namespace {

using namespace engine::ads;

// Writes down every callback it gets, in order.
struct Recorder final : RewardVideoLoadListener,
                        RewardVideoInteractionListener,
                        FullScreenVideoLoadListener,
                        FullScreenVideoInteractionListener {
  // One short word for each callback, in order of arrival. Tests clear it to look at a single
  // phase.
  std::vector<std::string> calls;
  // Kept from the load callback so that the test can show the video later. It stays set after
  // Dispose, which lets a test try a second show.
  std::shared_ptr<RewardVideo> reward;
  std::shared_ptr<FullScreenVideo> full;

  // Keeps the code and drops the message, so the tests do not depend on its wording.
  void OnError(std::int32_t code, const std::string&) override {
    calls.push_back("error " + std::to_string(code));
  }
  void OnRewardVideoAdLoad(std::shared_ptr<RewardVideo> ad) override {
    calls.push_back("loaded");
    reward = std::move(ad);
  }
  void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideo>) override {
    calls.push_back("express");
  }
  void OnRewardVideoCached() override { calls.push_back("cached"); }
  void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo> ad) override {
    calls.push_back("loaded");
    full = std::move(ad);
  }
  void OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo>) override {
    calls.push_back("express");
  }
  void OnFullScreenVideoCached() override { calls.push_back("cached"); }
  void OnAdShow() override { calls.push_back("show"); }
  void OnAdVideoBarClick() override { calls.push_back("bar"); }
  void OnAdClose() override { calls.push_back("close"); }
  void OnVideoComplete() override { calls.push_back("complete"); }
  void OnVideoError() override { calls.push_back("videoError"); }
  // For a granted reward of 5 coins this writes "verify true 5 coins".
  void OnRewardVerify(bool ok, std::int32_t amount, const std::string& name) override {
    calls.push_back(std::string("verify ") + (ok ? "true " : "false ") + std::to_string(amount) +
                    " " + name);
  }
  void OnSkippedVideo() override { calls.push_back("skip"); }

  // Gives one string to compare, so a missing, extra or misplaced callback fails the check. With
  // no calls the result is empty.
  std::string Joined() const {
    std::string s;
    for (auto& c : calls) s += (s.empty() ? "" : ", ") + c;
    return s;
  }
};

// Runs the simulated SDK inside a headless app, with one recorder that can listen to both kinds of
// video. A test calls Start with its options before it uses the loader.
class SimulatedAds : public ::testing::Test {
 protected:
  void SetUp() override { engine::InstallUi(t.App()); }
  // The recorder holds its videos and they hold it: let go of both.
  void TearDown() override {
    rec->reward.reset();
    rec->full.reset();
  }

  // An initialised SDK and its loader.
  void Start(SimulatedAdsOptions options) {
    sdk = MakeSimulatedAdsSdk(options);
    bool ready = false;
    // The callback writes to a local variable, so the answer has to arrive before Start returns.
    // The wait below sees to that.
    sdk->Init("5301207", [&](bool ok, const std::string&) { ready = ok; });
    EXPECT_FALSE(ready) << "answered in a frame, not in the call";
    // The extra 0.05 s is about three frames, so rounding to whole frames cannot make the answer
    // seem late.
    t.Seconds(options.initDelaySeconds + 0.05);
    ASSERT_TRUE(ready);
    loader = sdk->CreateAdLoader();
  }
  static AdSlot Slot(Orientation o = Orientation::Vertical) {
    AdSlot s;
    s.codeId = "953012071";
    s.orientation = o;
    return s;
  }
  engine::Node* Find(const char* name) { return t.App().GetScene().FindActive(name); }
  // Press and release go into separate frames at the centre of the node, as a real tap would. A
  // missing node ends the helper, not the test that called it.
  void Tap(const char* name) {
    engine::Node* node = Find(name);
    ASSERT_TRUE(node) << name;
    auto p = engine::CanvasToScreen(node->GetComponent<engine::RectTransform>()->WorldCenter());
    t.Platform().Inject({engine::PlatformEvent::Type::PointerDown, 0, p});
    t.Frames(1);
    t.Platform().Inject({engine::PlatformEvent::Type::PointerUp, 0, p});
    t.Frames(1);
  }

  testing_support::TestApp t;
  std::shared_ptr<AdsSdk> sdk;
  std::shared_ptr<AdLoader> loader;
  std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
};

TEST_F(SimulatedAds, ALoadAnswersAfterItsDelayInRealTimeEvenWhileTheGameIsPaused) {
  SimulatedAdsOptions o;
  o.loadDelaySeconds = 1.5;
  Start(o);
  // Game time now stands still. If the delay were counted in scaled time, the load would never be
  // answered.
  t.App().TimeScale(0);  // the pause window is open
  loader->LoadRewardVideoAd(Slot(), rec);
  // At 60 frames a second the 1.5 s delay ends at frame 90. The first check falls at frame 80 and
  // the second at frame 92, one on each side of it.
  for (int i = 0; i < 80; ++i) t.App().Frame();  // 1.33 s
  EXPECT_EQ(rec->Joined(), "");
  for (int i = 0; i < 12; ++i) t.App().Frame();  // 1.53 s
  EXPECT_EQ(rec->Joined(), "loaded");
  // Another half second for the cached callback, which comes separately after the loaded one.
  for (int i = 0; i < 30; ++i) t.App().Frame();
  EXPECT_EQ(rec->Joined(), "loaded, cached");
  EXPECT_TRUE(rec->reward);

  // An answer still on its way when the game ends is dropped with the SDK.
  loader->LoadFullScreenVideoAd(Slot(), std::make_shared<Recorder>());
}

TEST_F(SimulatedAds, LoadsFailAtTheFailureRateAndWithoutASlotOrAnInit) {
  SimulatedAdsOptions o;
  o.loadDelaySeconds = 0;
  // A rate of 1 makes every otherwise valid load fail, which takes chance out of the test.
  o.failureRate = 1;
  auto early = MakeSimulatedAdsSdk(o);
  // This SDK was never initialised. The error names that and not the network, so the missing start
  // counts before the failure rate does.
  early->CreateAdLoader()->LoadRewardVideoAd(Slot(), rec);
  t.Frames(1);
  EXPECT_EQ(rec->Joined(), "error " + std::to_string(errors::kNotInitialised));

  Start(o);
  rec->calls.clear();
  loader->LoadFullScreenVideoAd(Slot(), rec);
  // An empty slot gets its own error even though the failure rate is 1, so the slot is checked
  // before the rate is applied. Both answers come in the same frame, in the order of the requests.
  loader->LoadRewardVideoAd(AdSlot{}, rec);
  t.Frames(1);
  EXPECT_EQ(rec->Joined(), "error " + std::to_string(errors::kNetwork) + ", error " +
                               std::to_string(errors::kBadSlot));
}

TEST_F(SimulatedAds, ARewardedVideoThatRunsToItsEndPaysAndClosesOnTheCloseButton) {
  SimulatedAdsOptions o;
  o.loadDelaySeconds = 0;
  o.videoSeconds = 3;
  o.rewardAmount = 5;
  o.rewardName = "coins";
  Start(o);
  loader->LoadRewardVideoAd(Slot(), rec);
  t.Seconds(0.5);  // loaded and cached
  // Set before Show, otherwise the show callback would have nobody to go to.
  rec->reward->SetInteractionListener(rec);
  rec->calls.clear();

  // A button of the game behind the overlay.
  engine::Node* canvas = engine::Node::Create("GameCanvas");
  canvas->AddComponent<engine::Canvas>();
  engine::Node* behind = engine::Node::Create("GameButton", canvas);
  // It fills the whole screen, so any press the overlay let through would land on it and be
  // counted.
  behind->AddComponent<engine::RectTransform>()->FillParent();
  behind->AddComponent<engine::Image>();
  int behindClicks = 0;
  behind->AddComponent<engine::Button>()->OnClick().AddListener([&] { ++behindClicks; });

  rec->reward->Show();
  t.Frames(1);
  EXPECT_EQ(rec->Joined(), "show");
  ASSERT_TRUE(Find(overlay::kRoot));
  EXPECT_TRUE(Find(overlay::kSkip));
  EXPECT_FALSE(Find(overlay::kClose)) << "closing comes at the end";
  // The component is kept and read again later, so the check at 2 seconds also proves that the
  // same label is updated.
  auto* countdown = Find(overlay::kCountdown)->GetComponent<engine::Text>();
  EXPECT_EQ(countdown->GetText(), "3 秒");
  EXPECT_FALSE(t.Platform().Recorder().Find("3 秒").empty()) << "the countdown is drawn";

  t.Seconds(1.1);
  // About 1.9 s of the 3 are left, and the label shows 2: the remaining time is rounded up.
  EXPECT_EQ(countdown->GetText(), "2 秒");
  Tap(overlay::kBar);
  // A press near the corner, away from the overlay's own buttons, with both events in one frame.
  // The button behind still may not get it.
  t.Platform().Inject({engine::PlatformEvent::Type::PointerDown, 0, {20, 20}});
  t.Platform().Inject({engine::PlatformEvent::Type::PointerUp, 0, {20, 20}});
  t.Frames(1);
  EXPECT_EQ(behindClicks, 0) << "the overlay takes every press";
  // Together with the 1.1 s before, this passes the 3 s length, so the video ends by itself.
  t.Seconds(2);
  // The reward is verified at the end of the video, before anybody closes it.
  EXPECT_EQ(rec->Joined(), "show, bar, complete, verify true 5 coins");
  EXPECT_FALSE(Find(overlay::kSkip));
  ASSERT_TRUE(Find(overlay::kClose));

  rec->reward->Dispose();  // the game lets go of a video on screen: it stays up
  Tap(overlay::kClose);
  EXPECT_FALSE(Find(overlay::kRoot));
  t.Frames(1);
  // The close callback still reaches the recorder although the video was disposed of while on
  // screen.
  EXPECT_EQ(rec->Joined(), "show, bar, complete, verify true 5 coins, close");

  Tap("GameButton");
  EXPECT_EQ(behindClicks, 1) << "the game gets its presses back";
  // The video has been used up. A second show reports an error and opens no overlay, so the game
  // is not left covered.
  rec->reward->Show();
  t.Frames(1);
  EXPECT_EQ(rec->calls.back(), "videoError") << "a video is shown once";
  EXPECT_FALSE(Find(overlay::kRoot));
}

TEST_F(SimulatedAds, SkippingEndsAVideoWithoutItsReward) {
  SimulatedAdsOptions o;
  o.loadDelaySeconds = 0;
  Start(o);
  loader->LoadRewardVideoAd(Slot(), rec);
  loader->LoadFullScreenVideoAd(Slot(Orientation::Horizontal), rec);
  t.Seconds(0.5);
  rec->reward->SetInteractionListener(rec);
  rec->full->SetInteractionListener(rec);
  rec->calls.clear();

  rec->reward->Show();
  t.Frames(1);
  // Skipping does not close the overlay. It brings up the close button that the next tap needs.
  Tap(overlay::kSkip);
  Tap(overlay::kClose);
  // Well past the moment the video would have ended. A countdown still running after the skip
  // would add a complete or verify entry.
  t.Seconds(10);
  EXPECT_EQ(rec->Joined(), "show, skip, close");

  rec->calls.clear();
  rec->full->Show();
  // The 0.1 s on top makes sure that the end of the video has been handled before the close button
  // is pressed.
  t.Seconds(o.videoSeconds + 0.1);
  Tap(overlay::kClose);
  t.Frames(1);
  EXPECT_EQ(rec->Joined(), "show, complete, close") << "full-screen videos verify nothing";
}

TEST_F(SimulatedAds, TheOverlaySpeaksTheTextsTheGameGivesWhenItOpens) {
  SimulatedAdsOptions o;
  o.loadDelaySeconds = 0;
  o.videoSeconds = 3;
  std::string skipText = "Skip";
  // Called for its texts by the SDK, so it reads skipText at that moment and not the value it had
  // when the options were made.
  o.texts = [&] {
    SimulatedAdsTexts texts;
    texts.skip = skipText;
    // The {0} is replaced by the remaining seconds, so a 3 s video opens with "3 s left".
    texts.seconds = "{0} s left";
    texts.skippedNoReward = "No reward";
    return texts;
  };
  Start(o);
  loader->LoadRewardVideoAd(Slot(), rec);
  t.Seconds(0.5);
  skipText = "Passer";  // switched after loading: the overlay asks when it opens
  rec->reward->Show();
  t.Frames(1);
  EXPECT_EQ(Find(overlay::kCountdown)->GetComponent<engine::Text>()->GetText(), "3 s left");
  EXPECT_FALSE(t.Platform().Recorder().Find("Passer").empty()) << "the skip button is drawn";
  // After the skip the overlay stays up and draws the no-reward text, which the last check looks
  // for among the drawn texts.
  Tap(overlay::kSkip);
  t.Frames(1);
  EXPECT_FALSE(t.Platform().Recorder().Find("No reward").empty());
}

}  // namespace
