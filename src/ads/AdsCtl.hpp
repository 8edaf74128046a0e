// The advertising controller: starts the SDK, owns the three advert slots and
// offers the three show operations. It sits in the scene; `Instance()` is the
// one that woke last and is still there.
//
//   AdsCtl::Instance()->ShowGoldAD([](bool ok) { ... });        // gold window
//   AdsCtl::Instance()->ShowTimeReworeAd([](bool ok) { ... });  // doubled timed reward
//   AdsCtl::Instance()->ShowAdFullScan();                       // no reward
//
// A completion gets true only when the player earned the reward; false when
// no video was there to show (the tip "请检查网络链接！" then says so; the gold
// slot shows it for a refused reward too). A video left before its reward
// calls nothing.
//
// While a video covers the screen, game time stands still (the time scale is 0,
// as under the pause window); it goes on as it was when the video has gone,
// whatever its outcome.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/AdFullScan.hpp"
#include "ads/ParveloAdBase.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "progress/ProgressScreens.hpp"

class AdsCtl : public engine::Component, public RewardedVideos {
 public:
  static AdsCtl* Instance() { return instance.Get(); }

  // The SDK's ad loader, made on first access; every access also asks the SDK
  // for the permissions it needs, if necessary. The slots are handed the same
  // requests when they are made.
  std::shared_ptr<engine::ads::AdLoader> AdNative();

  // The SDK's answer to the initialisation.
  void callbackmethod(bool success, const std::string& message);
  // Creates the three slots and requests a video for each.
  void LoadAllAds();

  void ShowGoldAD(std::function<void(bool)> getReword);
  void ShowTimeReworeAd(std::function<void(bool)> getReword) override;
  void ShowAdFullScan() override;

  // A video of any slot is on screen.
  bool VideoOnScreen() const { return covering_ > 0; }

  // The slots; none until the SDK has been initialised.
  std::shared_ptr<ParveloAdBase> goldAd;
  std::shared_ptr<ParveloAdBase> timeReworeAd;
  std::shared_ptr<AdFullScan> adFullScan;

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  static inline engine::Weak<AdsCtl> instance;
  // Takes the SDK the app chose, once.
  void TakeSdk();
  // A slot's video came on screen (true) or went (false).
  void VideoCovers(bool on);
  int covering_ = 0;
  float scaleBefore_ = 1;
  std::shared_ptr<engine::ads::AdsSdk> sdk;
  std::shared_ptr<AdRequests> requests;
};

// Registers AdsCtl and AdsWindow with the component registry.
void RegisterAdsComponents();
