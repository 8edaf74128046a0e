// One rewarded-video slot: it keeps at most one loaded video, shows it on
// request, and reports through the request's completion whether the player
// earned the reward.
//
// A request succeeds only through the reward-verified callback with the flag
// set; it fails at once (false) when no video is loaded. A video closed or
// skipped before its reward never calls the completion. After the reward the
// slot asks for its next video at once; after a video that ended without a
// reward it asks when the video is closed, so the slot never stays empty. A
// failed load is asked again after a wait that grows with each failure in a row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdvertSlot.hpp"
#include "engine/AdsSdk.hpp"

class ParveloAdBase final : public AdvertSlot,
                            public engine::ads::RewardVideoLoadListener,
                            public engine::ads::RewardVideoInteractionListener,
                            public std::enable_shared_from_this<ParveloAdBase> {
 public:
  // `requests` is where the slot asks for its videos.
  ParveloAdBase(std::string androidId, std::shared_ptr<AdRequests> requests)
      : AdvertSlot(std::move(requests), "下载完成，点击下载区域重新下载"),
        androidId(std::move(androidId)) {}

  // The slot identifier.
  const std::string androidId;
  // The loaded video, or none.
  std::shared_ptr<engine::ads::RewardVideo> rewardAd;
  // The completion of the current show request, or none.
  std::function<void(bool)> watchSuccess;

  // Drops (disposes) the video held and requests a new one.
  void LoadAds() override;
  // Shows the loaded video; without one, logs "请先加载广告" and calls
  // `watchFinished` with false at once.
  void ShowRewordAds(std::function<void(bool)> watchFinished);

  // The slot description sent with every request.
  engine::ads::AdSlot BuildSlot() const;
  // A request is on its way.
  bool IsLoading() const { return pendingLoads > 0; }

  // Load listener.
  void OnError(std::int32_t code, const std::string& message) override;
  void OnRewardVideoAdLoad(std::shared_ptr<engine::ads::RewardVideo> ad) override;
  void OnExpressRewardVideoAdLoad(std::shared_ptr<engine::ads::RewardVideo> ad) override;
  void OnRewardVideoCached() override;

  // Interaction listener.
  void OnAdShow() override;
  void OnAdVideoBarClick() override;
  void OnAdClose() override;
  void OnVideoComplete() override;
  void OnVideoError() override;
  void OnRewardVerify(bool rewardVerify, std::int32_t rewardAmount,
                      const std::string& rewardName) override;
  void OnSkippedVideo() override;

 private:
  // The video on screen, from its show until its close.
  std::shared_ptr<engine::ads::RewardVideo> shownAd;
  // The shown video has said it is on screen.
  bool onScreenNow = false;
  int pendingLoads = 0;
};
