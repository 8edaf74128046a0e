/*
 * Connects the advert SDK to the game scene. OnStart initialises the SDK, and its successful
 * answer creates the three slots, which share one AdRequests. Until then the show calls find no
 * slot and log an error. The slots report to VideoCovers, which holds game time at zero while its
 * count is above zero.
 */
#include "ads/AdsCtl.hpp"

#include <string>
#include <utility>

#include "ads/AdsConfigTools.hpp"
#include "ads/AdsScreens.hpp"
#include "ads/AdsSdkProvider.hpp"
#include "ads/AdsWindow.hpp"
#include "data/StringTools.hpp"
#include "engine/Application.hpp"
#include "engine/ComponentRegistry.hpp"
#include "engine/Log.hpp"

namespace {
// The one message a player sees from the adverts: no video to show, or a gold
// video that failed.
void ShowNetworkTip() {
  if (auto* ui = TipScreen::Current())
    ui->ShowTip(StringTools::Instance().Text(text_key::kNoNetwork));
}
}  // namespace

void RegisterAdsComponents() {
  auto& registry = engine::ComponentRegistry::Global();
  registry.Register<AdsCtl>("AdsCtl");
  registry.Register<AdsWindow>("AdsWindow");
}

void AdsCtl::OnWake() {
  instance = engine::Weak<AdsCtl>(this);
  Declare(this, this);
}

void AdsCtl::OnDestroy() {
  // With two controllers, the older one may be destroyed after the newer has woken; the newer must
  // then stay the current instance.
  if (instance.Get() == this) instance.Reset();
  // The slots reach the controller through a weak reference, so no later report could restore the
  // time scale once it is gone.
  if (covering_ > 0 && engine::Application::HasCurrent())
    engine::Application::Current().TimeScale(scaleBefore_);
  covering_ = 0;
}

void AdsCtl::VideoCovers(bool on) {
  if (!engine::Application::HasCurrent()) return;
  auto& app = engine::Application::Current();
  if (on) {
    // Only the step from 0 to 1 saves the scale. If a second video took the count to 2 and saved
    // again, it would store 0 and time would never resume. Going from 2 to 1 changes nothing, and
    // from 1 to 0 restores the saved scale.
    if (covering_++ == 0) {
      scaleBefore_ = app.TimeScale();
      app.TimeScale(0);
    }
  } else if (covering_ > 0 && --covering_ == 0) {
    app.TimeScale(scaleBefore_);
  }
}

void AdsCtl::TakeSdk() {
  if (sdk) return;
  sdk = AdsSdkProvider::Instance().Sdk();
  // Made even when the SDK is null, so AdNative can dereference it; its Loader then returns null.
  requests = std::make_shared<AdRequests>(sdk);
}

void AdsCtl::OnStart() {
  TakeSdk();
  if (!sdk) return;
  // The answer may come after the controller has left the scene, so the callback must not hold a
  // plain pointer.
  engine::Weak<AdsCtl> self(this);
  sdk->Init(AdsConfigTools::Instance().Config().appId,
            [self](bool success, const std::string& message) {
              if (auto* ctl = self.Get()) ctl->callbackmethod(success, message);
            });
}

std::shared_ptr<engine::ads::AdLoader> AdsCtl::AdNative() {
  TakeSdk();
  return requests->Loader();
}

void AdsCtl::callbackmethod(bool success, const std::string& message) {
  engine::log::Info(std::string(17, '`') + "初始化" + std::string(6, '`') +
                    (success ? "True" : "False") + "-----" + message);
  if (success) LoadAllAds();
}

void AdsCtl::LoadAllAds() {
  const AdsConfig& config = AdsConfigTools::Instance().Config();
  goldAd = std::make_shared<ParveloAdBase>(config.goldSlotId, requests);
  goldAd->LoadAds();
  timeReworeAd = std::make_shared<ParveloAdBase>(config.timeRewardSlotId, requests);
  timeReworeAd->LoadAds();
  adFullScan = std::make_shared<AdFullScan>(config.fullScreenSlotId, requests);
  engine::Weak<AdsCtl> self(this);
  // All three slots get the same callback, so the count spans them.
  auto covers = [self](bool on) {
    if (auto* ctl = self.Get()) ctl->VideoCovers(on);
  };
  goldAd->onScreen = covers;
  timeReworeAd->onScreen = covers;
  adFullScan->onScreen = covers;
  adFullScan->LoadAds();
}

void AdsCtl::ShowGoldAD(std::function<void(bool)> getReword) {
  // The tip belongs to the completion here, so every false result shows it, with or without a
  // slot.
  auto done = [getReword = std::move(getReword)](bool isSuccess) {
    if (!isSuccess) ShowNetworkTip();
    if (getReword) getReword(isSuccess);
  };
  // Before the SDK is up there is no slot, and so no video.
  if (!goldAd) {
    engine::log::Error("请先加载广告");
    done(false);
    return;
  }
  goldAd->ShowRewordAds(std::move(done));
}

void AdsCtl::ShowTimeReworeAd(std::function<void(bool)> getReword) {
  auto done = [getReword = std::move(getReword)](bool isSuccess) {
    if (getReword) getReword(isSuccess);
  };
  // The missing video is checked here so that the tip appears for that case alone; a false result
  // from the slot itself is passed on without one.
  if (!timeReworeAd || !timeReworeAd->rewardAd) {
    engine::log::Error("请先加载广告");
    ShowNetworkTip();
    done(false);
    return;
  }
  timeReworeAd->ShowRewordAds(std::move(done));
}

void AdsCtl::ShowAdFullScan() {
  if (!adFullScan) {
    engine::log::Error("请先加载广告");
    return;
  }
  adFullScan->ShowAds();
}
