// The full-screen video slot: a video is shown at most once, and the next one
// is requested when the shown one is closed. No reward is attached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/AdsSdk.hpp"

class AdFullScan final : public engine::ads::FullScreenVideoLoadListener,
                         public engine::ads::FullScreenVideoInteractionListener,
                         public engine::ads::DownloadListener,
                         public std::enable_shared_from_this<AdFullScan> {
 public:
  explicit AdFullScan(std::string slotId) : AndroidSlotID(std::move(slotId)) {}

  // The slot identifier.
  const std::string AndroidSlotID;
  // The loaded video, or none.
  std::shared_ptr<engine::ads::FullScreenVideo> fullScreenVideoAd;

  // Drops the video held and requests a new one through AdsCtl.AdNative.
  void LoadAds();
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

  // Download listener.
  void OnIdle() override;
  void OnDownloadActive(std::int64_t totalBytes, std::int64_t currentBytes,
                        const std::string& fileName, const std::string& appName) override;
  void OnDownloadPaused(std::int64_t totalBytes, std::int64_t currentBytes,
                        const std::string& fileName, const std::string& appName) override;
  void OnDownloadFailed(std::int64_t totalBytes, std::int64_t currentBytes,
                        const std::string& fileName, const std::string& appName) override;
  void OnDownloadFinished(std::int64_t totalBytes, const std::string& fileName,
                          const std::string& appName) override;
  void OnInstalled(const std::string& fileName, const std::string& appName) override;
};
