/*
 * Takes one full-screen video slot through load, show and close. LoadAds gives the SDK a relay,
 * the SDK's answer comes back through it, and a video that arrives is stored until ShowAds moves
 * it out. Closing, or a show that fails before the video appeared, starts the next load, so the
 * slot refills itself. The flag showing_ ties these endings together: Covering(false) goes out
 * only while a show is outstanding.
 */
#include "ads/AdFullScan.hpp"

#include <utility>

#include "ads/AdListenerRelay.hpp"
#include "engine/Log.hpp"

namespace {

using engine::ads::FullScreenVideo;

// One object can serve as load, interaction and download listener. With locks the slot for the
// length of the call, so it cannot be destroyed in the middle of its own callback.
class FullScreenRelay final : public ads_relay::DownloadRelay<AdFullScan>,
                              public engine::ads::FullScreenVideoLoadListener,
                              public engine::ads::FullScreenVideoInteractionListener {
 public:
  using DownloadRelay::DownloadRelay;

  void OnError(std::int32_t code, const std::string& message) override {
    With([&](AdFullScan& o) { o.OnError(code, message); });
  }
  void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo> ad) override {
    With([&](AdFullScan& o) { o.OnFullScreenVideoAdLoad(ad); });
  }
  void OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo> ad) override {
    With([&](AdFullScan& o) { o.OnExpressFullScreenVideoAdLoad(ad); });
  }
  void OnFullScreenVideoCached() override {
    With([&](AdFullScan& o) { o.OnFullScreenVideoCached(); });
  }
  void OnAdShow() override {
    With([&](AdFullScan& o) { o.OnAdShow(); });
  }
  void OnAdVideoBarClick() override {
    With([&](AdFullScan& o) { o.OnAdVideoBarClick(); });
  }
  void OnAdClose() override {
    With([&](AdFullScan& o) { o.OnAdClose(); });
  }
  void OnVideoComplete() override {
    With([&](AdFullScan& o) { o.OnVideoComplete(); });
  }
  void OnVideoError() override {
    With([&](AdFullScan& o) { o.OnVideoError(); });
  }
  void OnSkippedVideo() override {
    With([&](AdFullScan& o) { o.OnSkippedVideo(); });
  }
};

}  // namespace

engine::ads::AdSlot AdFullScan::BuildSlot() const {
  return Describe(AndroidSlotID, engine::ads::Orientation::Horizontal);
}

void AdFullScan::LoadAds() {
  // Emptied before the request, because OnError schedules a retry only while no video is held.
  fullScreenVideoAd = nullptr;
  // A retry still waiting would send a second request after this one.
  CancelRetry();
  auto loader = Loader("OnFullScreenError");
  if (!loader) return;
  loader->LoadFullScreenVideoAd(BuildSlot(), std::make_shared<FullScreenRelay>(weak_from_this()));
}

void AdFullScan::ShowAds() {
  if (!fullScreenVideoAd) {
    engine::log::Error("请先加载广告");
    return;
  }
  // A video is shown at most once.
  auto ad = std::exchange(fullScreenVideoAd, nullptr);
  // Recorded before Show, so that a callback arriving during that call already finds the show
  // under way.
  showing_ = true;
  onScreenNow_ = false;
  Covering(true);
  ad->Show();
}

// ---- load ----

void AdFullScan::OnError(std::int32_t code, const std::string& message) {
  engine::log::Error("OnFullScreenError: " + message);
  // An error that comes while a video is held is only logged, as there is still something to show.
  if (!fullScreenVideoAd) LoadFailed(code, weak_from_this());
}

void AdFullScan::OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo> ad) {
  engine::log::Info("OnFullScreenAdLoad");
  if (!ad) return;
  LoadSucceeded();
  Attach(*ad, std::make_shared<FullScreenRelay>(weak_from_this()));
  fullScreenVideoAd = std::move(ad);
}

// Express videos are never requested.
void AdFullScan::OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo> /*ad*/) {}

void AdFullScan::OnFullScreenVideoCached() {
  engine::log::Info("OnFullScreenVideoCached");
}

// ---- interaction ----

void AdFullScan::OnAdShow() {
  engine::log::Info("fullScreenVideoAd show");
  if (showing_) onScreenNow_ = true;
}

void AdFullScan::OnAdVideoBarClick() {
  engine::log::Info("fullScreenVideoAd bar click");
}

void AdFullScan::OnAdClose() {
  engine::log::Info("fullScreenVideoAd close");
  fullScreenVideoAd = nullptr;
  // An error before OnAdShow has already cleared showing_, so a close after it reports nothing.
  // The controller counts these reports, and an extra false could end the cover of another slot.
  if (std::exchange(showing_, false)) Covering(false);
  onScreenNow_ = false;
  LoadAds();
}

void AdFullScan::OnVideoComplete() {
  engine::log::Info("fullScreenVideoAd complete");
}

void AdFullScan::OnVideoError() {
  engine::log::Info("fullScreenVideoAd OnVideoError");
  // Once the video has been on screen, the clean-up and the next load are left to OnAdClose.
  if (!showing_ || onScreenNow_) return;
  // The video could not be shown at all: no close follows, so the next one is
  // asked for now.
  showing_ = false;
  Covering(false);
  if (!fullScreenVideoAd) LoadAds();
}

void AdFullScan::OnSkippedVideo() {
  engine::log::Info("fullScreenVideoAd OnSkippedVideo");
}
