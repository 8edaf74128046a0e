// The advertising controller and its slots against the scriptable SDK, through
// the frame loop: start-up, the show requests and their completions, the
// reloads, and every listener text.
#include <gtest/gtest.h>

#include "AdsTestKit.hpp"

using ads_test::AdsTest;
using ads_test::Completions;
using engine::ads::Orientation;
using engine::ads::VideoKind;
using Level = engine::log::Level;

namespace {

// Level and text must both match in full; a part of a line is not enough. The search covers all
// lines captured since the last Clear, so a test clears the log first when an earlier step may
// have written the same text.
bool Logged(const engine::log::Capture& log, Level level, const std::string& text) {
  for (auto& line : log.Lines())
    if (line.level == level && line.text == text) return true;
  return false;
}

// ---- start-up ----

TEST_F(AdsTest, StartingInitialisesTheSdkAndRequestsOneVideoPerSlot) {
  // The helper already runs one frame, so the controller has started and called the SDK's init.
  // The request list is still empty because loading waits for the answer that FinishInit gives
  // below.
  AddController();
  EXPECT_EQ(fake->InitCalls(), 1);
  EXPECT_EQ(fake->AppId(), Config().appId);
  EXPECT_TRUE(fake->Requests().empty()) << "nothing is loaded before the SDK answers";

  fake->FinishInit(true, "ok");
  t.Frames(1);
  EXPECT_TRUE(Logged(log, Level::Plain, "`````````````````初始化``````True-----ok"));
  ASSERT_EQ(fake->Requests().size(), 3u);
  // Three requests pass through one loader, while the permission request is repeated for each of
  // them, hence 1 against 3.
  EXPECT_EQ(fake->LoadersCreated(), 1) << "one loader, kept";
  EXPECT_EQ(fake->PermissionRequests(), 3) << "every use of the loader asks for permissions";

  // The index relies on the order in which the controller fills its slots: gold, timed reward,
  // then full-screen.
  const auto& gold = fake->Requests()[0];
  EXPECT_EQ(gold.kind, VideoKind::Reward);
  EXPECT_EQ(gold.slot.codeId, GoldSlot());
  EXPECT_TRUE(gold.slot.supportDeepLink);
  EXPECT_EQ(gold.slot.imageAcceptedWidth, 1080);
  EXPECT_EQ(gold.slot.imageAcceptedHeight, 1920);
  EXPECT_EQ(gold.slot.userId, "user123");
  EXPECT_EQ(gold.slot.mediaExtra, "media_extra");
  EXPECT_EQ(gold.slot.orientation, Orientation::Vertical);
  EXPECT_EQ(fake->Requests()[1].slot.codeId, TimeSlot());

  const auto& full = fake->Requests()[2];
  EXPECT_EQ(full.kind, VideoKind::FullScreen);
  EXPECT_EQ(full.slot.codeId, FullSlot());
  EXPECT_TRUE(full.slot.supportDeepLink);
  EXPECT_EQ(full.slot.imageAcceptedWidth, 1080);
  EXPECT_EQ(full.slot.imageAcceptedHeight, 1920);
  // Both fields are optional and stay unset here, which is different from an empty string. Only
  // the two rewarded slots are given a user and extra data.
  EXPECT_FALSE(full.slot.userId.has_value());
  EXPECT_FALSE(full.slot.mediaExtra.has_value());
  EXPECT_EQ(full.slot.orientation, Orientation::Horizontal);
}

TEST_F(AdsTest, AFailedInitialisationLeavesNoSlotAndEveryShowFailsAtOnce) {
  StartAds(false);
  EXPECT_TRUE(Logged(log, Level::Plain, "`````````````````初始化``````False-----init failed"));
  EXPECT_TRUE(fake->Requests().empty());
  // No slot object exists after a failed start, so the show calls below have to cope with a null
  // slot and still answer the caller.
  EXPECT_FALSE(ctl->goldAd);

  Completions gold, timed;
  ctl->ShowGoldAD(gold.Callback());
  ctl->ShowTimeReworeAd(timed.Callback());
  EXPECT_EQ(gold.got, std::vector<bool>{false});
  EXPECT_EQ(timed.got, std::vector<bool>{false});
  // Cleared so that the error line can only come from the full-screen request, which has no
  // callback and reports its failure in the log alone.
  log.Clear();
  ctl->ShowAdFullScan();
  EXPECT_TRUE(Logged(log, Level::Error, "请先加载广告"));
}

// The SDK never answers in this test, so the request meets a controller that has started but has
// no video. The caller gets false in the same call and is not kept waiting for the start-up to
// finish.
TEST_F(AdsTest, ShowRequestsBeforeTheSdkAnswersFailLikeAnEmptySlot) {
  AddController();
  Completions timed;
  ctl->ShowTimeReworeAd(timed.Callback());
  EXPECT_EQ(timed.got, std::vector<bool>{false});
}

// ---- rewarded slots ----

TEST_F(AdsTest, AShowWithNothingLoadedFailsAtOnce) {
  StartAds();
  Completions gold;
  ctl->ShowGoldAD(gold.Callback());
  EXPECT_EQ(gold.got, std::vector<bool>{false}) << "at once, not in a later frame";
  EXPECT_TRUE(Logged(log, Level::Error, "请先加载广告"));
}

TEST_F(AdsTest, OnlyAVerifiedRewardCompletesTheRequestWithTrue) {
  StartAds();
  auto video = Load(TimeSlot());
  Completions timed;
  ctl->ShowTimeReworeAd(timed.Callback());
  // The request puts the video on screen by the end of the next frame, so the frame has to run
  // before OnScreen is read.
  t.Frames(1);
  EXPECT_TRUE(video->OnScreen());
  video->Complete();
  t.Frames(1);
  EXPECT_TRUE(timed.got.empty()) << "a finished video alone grants nothing";

  // The verdict, not the end of playback, settles the request. The same step empties the slot and
  // sends the next load, so a new video can arrive while this one is still open.
  video->Verify(true, 10, "gold");
  t.Frames(1);
  EXPECT_EQ(timed.got, std::vector<bool>{true});
  EXPECT_TRUE(Logged(log, Level::Plain, "verify:True amount:10 name:gold"));
  EXPECT_TRUE(video->Disposed()) << "the slot lets go of the video it showed";
  EXPECT_EQ(fake->PendingLoads(TimeSlot()), 1) << "and asks for the next one";

  video->Close();
  t.Frames(1);
  // Comparing the whole list shows that the close added no second entry: a caller that pays on
  // true would otherwise pay twice or see a late false.
  EXPECT_EQ(timed.got, std::vector<bool>{true}) << "one completion per request";
  EXPECT_EQ(fake->PendingLoads(TimeSlot()), 1) << "no second request on close";
}

TEST_F(AdsTest, ARefusedRewardCompletesWithFalse) {
  StartAds();
  auto video = Load(TimeSlot());
  Completions timed;
  ctl->ShowTimeReworeAd(timed.Callback());
  t.Frames(1);
  video->Verify(false, 0, "");
  t.Frames(1);
  EXPECT_EQ(timed.got, std::vector<bool>{false});
  EXPECT_TRUE(Logged(log, Level::Plain, "verify:False amount:0 name:"));
}

// A video the player left without a reward: the slot asks for its next video
// when the video is closed, and works again once it has arrived.
TEST_F(AdsTest, ASkippedVideosSlotWorksAgainAfterwards) {
  StartAds();
  auto first = Load(GoldSlot());
  Completions gold;
  ctl->ShowGoldAD(gold.Callback());
  t.Frames(1);
  first->Skip();
  // Closing without a verdict frees the slot and sends the next load. The caller is not answered,
  // so code that asks for a video must not depend on its callback being run.
  first->Close();
  t.Frames(1);
  EXPECT_TRUE(gold.got.empty()) << "no reward, no completion";
  EXPECT_TRUE(Logged(log, Level::Error, "rewardVideoAd Skip"));
  EXPECT_FALSE(ctl->goldAd->rewardAd);
  ASSERT_EQ(fake->PendingLoads(GoldSlot()), 1);

  auto second = Load(GoldSlot());
  ctl->ShowGoldAD(gold.Callback());
  t.Frames(1);
  EXPECT_TRUE(second->OnScreen());
  second->Verify(true);
  t.Frames(1);
  // Both requests recorded into the same list. A single true means that the first request's
  // callback did not run late when the second video was verified.
  EXPECT_EQ(gold.got, std::vector<bool>{true});
}

TEST_F(AdsTest, ClosingAVideoKeepsTheNextVideoThatAlreadyArrived) {
  StartAds();
  auto first = Load(TimeSlot());
  Completions timed;
  ctl->ShowTimeReworeAd(timed.Callback());
  t.Frames(1);
  first->Verify(true);
  t.Frames(1);
  auto next = Load(TimeSlot());  // arrives while the first is still on screen
  // The first video is no longer the one in the slot when it closes. Its close must leave the
  // newer video alone and must not send another load; clearing the slot here would throw away a
  // video that is ready.
  first->Close();
  t.Frames(1);
  // Compares the pointers, so a different video in the slot would fail too.
  EXPECT_EQ(ctl->timeReworeAd->rewardAd.get(), next.get());
  EXPECT_EQ(fake->PendingLoads(TimeSlot()), 0);

  ctl->ShowTimeReworeAd(timed.Callback());
  t.Frames(1);
  EXPECT_TRUE(next->OnScreen());
}

TEST_F(AdsTest, AFailedLoadIsAskedAgainAfterWaitsThatGrowToAMinute) {
  StartAds();
  Completions gold;
  // The waits after one, two ... seven failures in a row.
  for (double wait : {2.0, 4.0, 8.0, 16.0, 32.0, 60.0, 60.0}) {
    // Names the current wait in a failure message, since the same checks run seven times.
    SCOPED_TRACE(wait);
    ASSERT_TRUE(fake->FailLoad(GoldSlot(), engine::ads::errors::kNoFill, "no fill"));
    t.Frames(1);
    EXPECT_TRUE(Logged(log, Level::Error, "OnRewardError: no fill"));
    // A show on the empty slot answers false and must not start a load itself. If it did, the zero
    // count just before the wait ends would fail.
    ctl->ShowGoldAD(gold.Callback());
    EXPECT_EQ(gold.got.back(), false) << "no video yet: nothing to show";
    // Brackets the moment of the retry. For a wait of 2 s nothing is pending after 1.8 s, and one
    // load is pending after 2.2 s. The wait doubles from 2 to 32, and the next value, 64, is cut
    // to 60.
    t.Seconds(wait - 0.2);
    EXPECT_EQ(fake->PendingLoads(GoldSlot()), 0);
    t.Seconds(0.4);
    EXPECT_EQ(fake->PendingLoads(GoldSlot()), 1) << "asked again";
  }
  auto video = Load(GoldSlot());
  ctl->ShowGoldAD(gold.Callback());
  t.Frames(1);
  EXPECT_TRUE(video->OnScreen()) << "the slot works again";
  video->Verify(true);
  video->Close();
  t.Frames(1);
  EXPECT_EQ(gold.got.back(), true);
  // A video that came in starts the waits again from the shortest.
  ASSERT_TRUE(fake->FailLoad(GoldSlot()));
  // Just past the shortest wait. Had the seven earlier failures still counted, the next load would
  // be 60 s away and nothing would be pending yet.
  t.Seconds(2.2);
  EXPECT_EQ(fake->PendingLoads(GoldSlot()), 1);

  // The full-screen slot too; a slot without an identifier is not asked again.
  ASSERT_TRUE(fake->FailLoad(FullSlot()));
  t.Seconds(2.2);
  EXPECT_EQ(fake->PendingLoads(FullSlot()), 1);
  ASSERT_TRUE(fake->FailLoad(TimeSlot(), engine::ads::errors::kBadSlot, "no slot identifier"));
  // Twice the longest wait, so an empty count means that no retry was planned, not that it is
  // still to come.
  t.Seconds(120);
  EXPECT_EQ(fake->PendingLoads(TimeSlot()), 0);
}

TEST_F(AdsTest, TheSimulatedAdvertsRecoverFromAnOutageAtTheStart) {
  engine::ads::SimulatedAdsOptions options;
  options.initDelaySeconds = 0;
  options.loadDelaySeconds = 0;
  options.failFirstLoads = 6;  // each of the three slots fails twice
  // Takes the place of the scriptable SDK installed by the fixture, so it has to be set before the
  // controller starts. This SDK answers by itself, which is why no FinishInit follows.
  AdsSdkProvider::Instance().Sdk(engine::ads::MakeSimulatedAdsSdk(options));
  AddController();
  Completions gold;
  t.Seconds(5);  // failed at once, and again after 2 s; the next try is 4 s later
  ctl->ShowGoldAD(gold.Callback());
  EXPECT_EQ(gold.got, std::vector<bool>{false});
  // Brings the clock to about 6.5 s. The loads failed at 0 s and 2 s, and the third try at 2 + 4 =
  // 6 s is the first to succeed.
  t.Seconds(1.5);
  ctl->ShowGoldAD(gold.Callback());
  t.Frames(2);
  EXPECT_TRUE(t.App().GetScene().FindActive(engine::ads::overlay::kRoot)) << "a video plays";
  EXPECT_EQ(gold.got, std::vector<bool>{false}) << "and has not paid yet";
}

// While a video covers the screen game time stands still; it goes on as it was
// once the video has gone, however it ended.
TEST_F(AdsTest, AVideoHoldsGameTimeUntilItHasGoneHoweverItEnds) {
  using Video = engine::ads::FakeAdsSdk::Video;
  // One way for a video to end: which slot shows it, and the calls that the SDK would make on it.
  // Each ending here includes a close.
  struct Case {
    const char* what;
    bool fullScreen;
    std::function<void(Video&)> end;
  };
  const Case cases[] = {
      {"rewarded", false,
       [](Video& v) {
         v.Verify(true);
         v.Close();
       }},
      {"skipped", false,
       [](Video& v) {
         v.Skip();
         v.Close();
       }},
      {"closed at once", false, [](Video& v) { v.Close(); }},
      {"full-screen", true, [](Video& v) { v.Close(); }},
  };
  StartAds();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rewarded cases share one slot, so each depends on the load that the ending before it
    // sent. An ending that left the slot without a request would leave the next case without a
    // video.
    auto video = Load(c.fullScreen ? FullSlot() : GoldSlot());
    ASSERT_TRUE(video);
    if (c.fullScreen)
      ctl->ShowAdFullScan();
    else
      ctl->ShowGoldAD(nullptr);
    // Read before any frame has run: time stops with the request itself, not when the video
    // appears, so no game step slips in between.
    EXPECT_EQ(t.App().TimeScale(), 0);
    EXPECT_TRUE(ctl->VideoOnScreen());
    t.Frames(1);
    c.end(*video);
    t.Frames(1);
    EXPECT_EQ(t.App().TimeScale(), 1);
    EXPECT_FALSE(ctl->VideoOnScreen());
  }
  // A video that cannot be shown ends the request at once, and time goes on.
  auto dead = Load(GoldSlot());
  // Makes the loaded video unusable while the slot still holds it. The request then has to undo
  // the time hold, answer false and replace the video, or the game would stay frozen with no video
  // to close.
  dead->Dispose();
  Completions gold;
  ctl->ShowGoldAD(gold.Callback());
  t.Frames(1);
  EXPECT_EQ(t.App().TimeScale(), 1);
  EXPECT_EQ(gold.got, std::vector<bool>{false});
  EXPECT_EQ(fake->PendingLoads(GoldSlot()), 1) << "a new video is asked for";
  // A game paused before the video stays paused after it.
  auto video = Load(GoldSlot());
  t.App().TimeScale(0);
  ctl->ShowGoldAD(nullptr);
  t.Frames(1);
  video->Close();
  t.Frames(1);
  // The scale goes back to the value it had before the request. A fixed 1 here would resume a game
  // that the player had paused.
  EXPECT_EQ(t.App().TimeScale(), 0);
  t.App().TimeScale(1);
}

TEST_F(AdsTest, TheTwoRewardedSlotsAreIndependent) {
  StartAds();
  auto timedVideo = Load(TimeSlot());
  Completions gold, timed;
  ctl->ShowGoldAD(gold.Callback());
  // The timed slot does hold a video at this point. The gold request must not borrow it, because
  // the two slots have their own identifiers and rewards.
  EXPECT_EQ(gold.got, std::vector<bool>{false}) << "the gold slot has nothing yet";
  ctl->ShowTimeReworeAd(timed.Callback());
  t.Frames(1);
  EXPECT_TRUE(timedVideo->OnScreen());
}

// ---- full-screen slot ----

TEST_F(AdsTest, AFullScreenVideoIsShownOnceAndTheNextIsRequestedOnClose) {
  StartAds();
  log.Clear();
  ctl->ShowAdFullScan();
  EXPECT_TRUE(Logged(log, Level::Error, "请先加载广告"));
  // The exact count rules out extra lines, such as a show message for a video that does not exist.
  EXPECT_EQ(log.Lines().size(), 1u) << "and nothing else";

  auto video = Load(FullSlot());
  ctl->ShowAdFullScan();
  // The same error text was already written by the first request of this test. Without this clear
  // the check below would find that old line and prove nothing.
  log.Clear();
  ctl->ShowAdFullScan();  // a second request before any close
  EXPECT_TRUE(Logged(log, Level::Error, "请先加载广告"));
  t.Frames(1);
  // The second request came before a frame had run, yet the slot was already empty: a video leaves
  // it when it is requested, not when it appears.
  EXPECT_EQ(video->ShowCount(), 1);
  // Unlike a rewarded slot, which loads again on the verdict, this one has nothing pending until
  // the close.
  EXPECT_EQ(fake->PendingLoads(FullSlot()), 0);

  video->Close();
  t.Frames(1);
  EXPECT_EQ(fake->PendingLoads(FullSlot()), 1);
}

// ---- listener texts ----

struct TextCase {
  const char* what;
  VideoKind kind;
  std::function<void(engine::ads::FakeAdsSdk::Video&)> act;
  Level level;
  const char* text;
};

TEST_F(AdsTest, EveryListenerCallbackWritesItsLine) {
  using V = engine::ads::FakeAdsSdk::Video;
  // The cases run in this order on the same two videos, so a case sees what those before it did.
  // The rewarded download cases follow that video's close and still expect their lines. The level
  // depends on the slot: a video error is an Error line for a rewarded video and a Plain one for a
  // full-screen video.
  const std::vector<TextCase> cases = {
      {"reward shown", VideoKind::Reward, [](V&) {}, Level::Plain, "rewardVideoAd show"},
      {"reward bar", VideoKind::Reward, [](V& v) { v.BarClick(); }, Level::Plain,
       "rewardVideoAd bar click"},
      {"reward complete", VideoKind::Reward, [](V& v) { v.Complete(); }, Level::Plain,
       "rewardVideoAd complete"},
      {"reward error", VideoKind::Reward, [](V& v) { v.Error(); }, Level::Error,
       "rewardVideoAd error"},
      {"reward close", VideoKind::Reward, [](V& v) { v.Close(); }, Level::Plain,
       "rewardVideoAd close"},
      {"reward active", VideoKind::Reward, [](V& v) { v.DownloadActive(10, 1); }, Level::Plain,
       "下载中，点击下载区域暂停"},
      {"reward paused", VideoKind::Reward, [](V& v) { v.DownloadPaused(10, 5); }, Level::Plain,
       "下载暂停，点击下载区域继续"},
      {"reward failed", VideoKind::Reward, [](V& v) { v.DownloadFailed(10, 5); }, Level::Error,
       "下载失败，点击下载区域重新下载"},
      {"reward finished", VideoKind::Reward, [](V& v) { v.DownloadFinished(10); }, Level::Plain,
       "下载完成，点击下载区域重新下载"},
      {"reward installed", VideoKind::Reward, [](V& v) { v.Installed(); }, Level::Plain,
       "安装完成，点击下载区域打开"},
      {"full shown", VideoKind::FullScreen, [](V&) {}, Level::Plain, "fullScreenVideoAd show"},
      {"full bar", VideoKind::FullScreen, [](V& v) { v.BarClick(); }, Level::Plain,
       "fullScreenVideoAd bar click"},
      {"full complete", VideoKind::FullScreen, [](V& v) { v.Complete(); }, Level::Plain,
       "fullScreenVideoAd complete"},
      {"full error", VideoKind::FullScreen, [](V& v) { v.Error(); }, Level::Plain,
       "fullScreenVideoAd OnVideoError"},
      {"full skip", VideoKind::FullScreen, [](V& v) { v.Skip(); }, Level::Plain,
       "fullScreenVideoAd OnSkippedVideo"},
      {"full close", VideoKind::FullScreen, [](V& v) { v.Close(); }, Level::Plain,
       "fullScreenVideoAd close"},
      {"full active", VideoKind::FullScreen, [](V& v) { v.DownloadActive(10, 1); }, Level::Plain,
       "下载中，点击下载区域暂停"},
      {"full paused", VideoKind::FullScreen, [](V& v) { v.DownloadPaused(10, 1); }, Level::Plain,
       "下载暂停，点击下载区域继续"},
      {"full failed", VideoKind::FullScreen, [](V& v) { v.DownloadFailed(10, 1); }, Level::Error,
       "下载失败，点击下载区域重新下载"},
      {"full finished", VideoKind::FullScreen, [](V& v) { v.DownloadFinished(10); }, Level::Plain,
       "下载完成"},
      {"full installed", VideoKind::FullScreen, [](V& v) { v.Installed(); }, Level::Plain,
       "安装完成，点击下载区域打开"},
  };
  StartAds();
  auto reward = Load(GoldSlot());
  auto full = Load(FullSlot());
  EXPECT_TRUE(Logged(log, Level::Plain, "OnRewardVideoAdLoad"));
  EXPECT_TRUE(Logged(log, Level::Plain, "OnRewardVideoCached"));
  EXPECT_TRUE(Logged(log, Level::Plain, "OnFullScreenAdLoad"));
  EXPECT_TRUE(Logged(log, Level::Plain, "OnFullScreenVideoCached"));
  // The load must attach both listeners; with one missing, its callbacks would reach nothing and
  // the table below would fail for want of lines.
  EXPECT_TRUE(reward->HasInteractionListener() && reward->HasDownloadListener());
  EXPECT_TRUE(full->HasInteractionListener() && full->HasDownloadListener());
  ctl->ShowGoldAD(nullptr);
  ctl->ShowAdFullScan();
  // The clear has to come before the next frame, because the two show lines are written during it.
  // The cases with an empty action look for exactly those lines.
  log.Clear();
  t.Frames(1);
  for (const auto& c : cases) {
    if (c.act) c.act(c.kind == VideoKind::Reward ? *reward : *full);
    t.Frames(1);
    EXPECT_TRUE(Logged(log, c.level, c.text)) << c.what << ": " << c.text;
  }
  log.Clear();
  reward->DownloadIdle();
  full->DownloadIdle();
  t.Frames(1);
  EXPECT_TRUE(log.Lines().empty()) << "idle downloads write nothing";

  fake->FailLoad(FullSlot(), 1, "timeout");  // the request made on close
  t.Frames(1);
  EXPECT_TRUE(Logged(log, Level::Error, "OnFullScreenError: timeout"));
}

TEST_F(AdsTest, AnExpressVideoIsIgnored) {
  StartAds();
  fake->SucceedExpressLoad(GoldSlot());
  // As many frames as an ordinary load needs to arrive, so an empty slot means that the video was
  // passed over, not that it is late.
  t.Frames(2);
  EXPECT_FALSE(ctl->goldAd->rewardAd);
}

TEST_F(AdsTest, CallbacksAfterTheControllerLeftTheSceneReachNobody) {
  StartAds();
  // The loads sent at the start are still open when the controller goes. Answering one afterwards
  // checks that a late callback does not reach an object that no longer exists.
  ctl->GetNode()->Destroy();
  t.Frames(1);
  EXPECT_EQ(AdsCtl::Instance(), nullptr);
  fake->SucceedLoad(GoldSlot());
  log.Clear();
  t.Frames(2);
  EXPECT_FALSE(Logged(log, Level::Plain, "OnRewardVideoAdLoad"));
}

TEST_F(AdsTest, ASlotSendsItsRequestsWhereItWasToldWithNoControllerAround) {
  // The slots get their SDK access from this object and not from the controller's instance, so
  // they work with no controller in the scene.
  auto requests = std::make_shared<AdRequests>(fake);
  auto reward = std::make_shared<ParveloAdBase>("slot-r", requests);
  auto full = std::make_shared<AdFullScan>("slot-f", requests);
  reward->LoadAds();
  full->LoadAds();
  ASSERT_EQ(fake->Requests().size(), 2u);
  EXPECT_EQ(fake->LoadersCreated(), 1) << "the slots share one loader";
  Load("slot-r");
  fake->SucceedLoad("slot-f");
  t.Frames(2);
  EXPECT_TRUE(reward->rewardAd);
  EXPECT_TRUE(full->fullScreenVideoAd);

  // A slot made without anywhere to ask says so and asks nothing.
  auto lost = std::make_shared<AdFullScan>("slot-x", nullptr);
  lost->LoadAds();
  // Answered requests stay in the list, so an unchanged 2 means that nothing new was sent.
  EXPECT_EQ(fake->Requests().size(), 2u);
  EXPECT_TRUE(
      Logged(log, Level::Error, "OnFullScreenError: the slot has nowhere to send its requests"));
}

}  // namespace
