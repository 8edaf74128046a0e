// The full-screen video slot: a video is shown at most once, and the next one
// is requested when the shown one is closed. No reward is attached. A failed
// load is asked again after a wait that grows with each failure in a row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ads/AdvertSlot.hpp"
#include "engine/AdsSdk.hpp"

class AdFullScan final : public AdvertSlot,
                         public engine::ads::FullScreenVideoLoadListener,
                         public engine::ads::FullScreenVideoInteractionListener,
                         public std::enable_shared_from_this<AdFullScan> {
 public:
  // `requests` is where the slot asks for its videos.
  AdFullScan(std::string slotId, std::shared_ptr<AdRequests> requests)
      : AdvertSlot(std::move(requests), "下载完成"), AndroidSlotID(std::move(slotId)) {}

  // The slot identifier.
  const std::string AndroidSlotID;
  // The loaded video, or none.
  std::shared_ptr<engine::ads::FullScreenVideo> fullScreenVideoAd;

  // Drops the video held and requests a new one.
  void LoadAds() override;
  // Shows the loaded video and lets go of it; without one, logs "请先加载广告".
  void ShowAds();

  engine::ads::AdSlot BuildSlot() const;

  // Load listener.
  void OnError(std::int32_t code, const std::string& message) override;
  void OnFullScreenVideoAdLoad(std::shared_ptr<engine::ads::FullScreenVideo> ad) override;
  void OnExpressFullScreenVideoAdLoad(std::shared_ptr<engine::ads::FullScreenVideo> ad) override;
  void OnFullScreenVideoCached() override;

  // Interaction listener.
  void OnAdShow() override;
  void OnAdVideoBarClick() override;
  void OnAdClose() override;
  void OnVideoComplete() override;
  void OnVideoError() override;
  void OnSkippedVideo() override;

 private:
  // A video was shown and has not gone yet; it has said it is on screen.
  bool showing_ = false;
  bool onScreenNow_ = false;
};
