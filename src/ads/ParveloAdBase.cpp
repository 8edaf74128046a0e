/*
 * Runs one rewarded-video slot as a small state machine driven by SDK callbacks. A load hands the
 * SDK a relay that holds the slot weakly and passes answers back to it; an arrived video gets a
 * second relay for its own events. `rewardAd` is the video ready for the next show and `shownAd`
 * the one being shown; they can differ once a reward has started the next load. `pendingLoads`
 * keeps the close, error and failure paths from asking again while a request is out.
 */
#include "ads/ParveloAdBase.hpp"

#include <utility>

#include "ads/AdListenerRelay.hpp"
#include "engine/Log.hpp"

namespace {

using engine::ads::RewardVideo;

// What the SDK holds for one request and its video.
class RewardRelay final : public ads_relay::DownloadRelay<ParveloAdBase>,
                          public engine::ads::RewardVideoLoadListener,
                          public engine::ads::RewardVideoInteractionListener {
 public:
  using DownloadRelay::DownloadRelay;

  // The references captured here point at this call's arguments, so the lambda must not be kept
  // beyond the call.
  void OnError(std::int32_t code, const std::string& message) override {
    With([&](ParveloAdBase& o) { o.OnError(code, message); });
  }
  void OnRewardVideoAdLoad(std::shared_ptr<RewardVideo> ad) override {
    With([&](ParveloAdBase& o) { o.OnRewardVideoAdLoad(ad); });
  }
  void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideo> ad) override {
    With([&](ParveloAdBase& o) { o.OnExpressRewardVideoAdLoad(ad); });
  }
  void OnRewardVideoCached() override {
    With([&](ParveloAdBase& o) { o.OnRewardVideoCached(); });
  }
  void OnAdShow() override {
    With([&](ParveloAdBase& o) { o.OnAdShow(); });
  }
  void OnAdVideoBarClick() override {
    With([&](ParveloAdBase& o) { o.OnAdVideoBarClick(); });
  }
  void OnAdClose() override {
    With([&](ParveloAdBase& o) { o.OnAdClose(); });
  }
  void OnVideoComplete() override {
    With([&](ParveloAdBase& o) { o.OnVideoComplete(); });
  }
  void OnVideoError() override {
    With([&](ParveloAdBase& o) { o.OnVideoError(); });
  }
  void OnRewardVerify(bool verify, std::int32_t amount, const std::string& name) override {
    With([&](ParveloAdBase& o) { o.OnRewardVerify(verify, amount, name); });
  }
  void OnSkippedVideo() override {
    With([&](ParveloAdBase& o) { o.OnSkippedVideo(); });
  }
};

}  // namespace

engine::ads::AdSlot ParveloAdBase::BuildSlot() const {
  engine::ads::AdSlot slot = Describe(androidId, engine::ads::Orientation::Vertical);
  slot.userId = "user123";
  slot.mediaExtra = "media_extra";
  return slot;
}

void ParveloAdBase::LoadAds() {
  if (rewardAd) {
    rewardAd->Dispose();
    rewardAd = nullptr;
  }
  CancelRetry();
  auto loader = Loader("OnRewardError");
  // Without a loader nothing is counted, so IsLoading() does not report a request that was never
  // sent.
  if (!loader) return;
  // Counted before the call: an answer arriving inside it would otherwise find 0, skip its
  // decrement, and leave the count stuck at 1.
  ++pendingLoads;
  loader->LoadRewardVideoAd(BuildSlot(), std::make_shared<RewardRelay>(weak_from_this()));
}

void ParveloAdBase::ShowRewordAds(std::function<void(bool)> watchFinished) {
  if (rewardAd) {
    watchSuccess = std::move(watchFinished);
    // Set before Show(), so that callbacks raised during it already find the shown video.
    shownAd = rewardAd;
    onScreenNow = false;
    Covering(true);
    rewardAd->Show();
    return;
  }
  engine::log::Error("请先加载广告");
  if (watchFinished) watchFinished(false);
}

// ---- load ----

void ParveloAdBase::OnError(std::int32_t code, const std::string& message) {
  if (pendingLoads > 0) --pendingLoads;
  engine::log::Error("OnRewardError: " + message);
  // With two requests out, the first failure takes the count from 2 to 1 and schedules nothing;
  // the other answer decides.
  if (!rewardAd && !IsLoading()) LoadFailed(code, weak_from_this());
}

void ParveloAdBase::OnRewardVideoAdLoad(std::shared_ptr<RewardVideo> ad) {
  if (pendingLoads > 0) --pendingLoads;
  engine::log::Info("OnRewardVideoAdLoad");
  if (!ad) return;
  LoadSucceeded();
  // Must come before the move below, which leaves `ad` empty.
  Attach(*ad, std::make_shared<RewardRelay>(weak_from_this()));
  // A second answer replaces a video nobody has seen yet.
  if (rewardAd && rewardAd != shownAd) rewardAd->Dispose();
  rewardAd = std::move(ad);
}

void ParveloAdBase::OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideo> /*ad*/) {}

void ParveloAdBase::OnRewardVideoCached() {
  engine::log::Info("OnRewardVideoCached");
}

// ---- interaction ----

void ParveloAdBase::OnAdShow() {
  engine::log::Info("rewardVideoAd show");
  // OnVideoError reads this flag to tell a video that never appeared from one that broke off while
  // playing.
  if (shownAd) onScreenNow = true;
}

void ParveloAdBase::OnAdVideoBarClick() {
  engine::log::Info("rewardVideoAd bar click");
}

void ParveloAdBase::OnAdClose() {
  engine::log::Info("rewardVideoAd close");
  // Only the video that was closed is let go: a next one that arrived after
  // the reward stays.
  if (rewardAd == shownAd) rewardAd = nullptr;
  // Remembered before the reset, so the cover is lifted once per show; a close after OnVideoError
  // finds no shown video.
  const bool wasShown = shownAd != nullptr;
  shownAd = nullptr;
  onScreenNow = false;
  if (wasShown) Covering(false);
  // Left without a reward: no next video was asked for yet.
  if (!rewardAd && !IsLoading()) LoadAds();
}

void ParveloAdBase::OnVideoComplete() {
  engine::log::Info("rewardVideoAd complete");
}

void ParveloAdBase::OnVideoError() {
  engine::log::Error("rewardVideoAd error");
  if (!shownAd || onScreenNow) return;
  // The video could not be shown at all: no close follows. The request ends
  // without a reward, and the dead video makes way for a new one.
  if (rewardAd == shownAd) rewardAd = nullptr;
  shownAd = nullptr;
  Covering(false);
  // The member is emptied before the call, so a completion that starts another show can store its
  // own without losing it.
  if (auto done = std::exchange(watchSuccess, nullptr)) done(false);
  if (!rewardAd && !IsLoading()) LoadAds();
}

void ParveloAdBase::OnRewardVerify(bool rewardVerify, std::int32_t rewardAmount,
                                   const std::string& rewardName) {
  engine::log::Info(std::string("verify:") + (rewardVerify ? "True" : "False") +
                    " amount:" + std::to_string(rewardAmount) + " name:" + rewardName);
  // One completion per show request, whatever the SDK repeats.
  if (auto done = std::exchange(watchSuccess, nullptr)) done(rewardVerify);
  // Clears `rewardAd` but leaves `shownAd` until the close. If the close comes before the answer,
  // `pendingLoads` is 1 and OnAdClose sends no second request.
  LoadAds();
}

void ParveloAdBase::OnSkippedVideo() {
  engine::log::Error("rewardVideoAd Skip");
}
