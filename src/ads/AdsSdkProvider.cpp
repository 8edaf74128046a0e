#include "ads/AdsSdkProvider.hpp"

#include "ads/AdsConfigTools.hpp"
#include "engine/Application.hpp"

std::shared_ptr<engine::ads::AdsSdk> AdsSdkProvider::Sdk() {
  if (!sdk_) sdk_ = MakeDefaultSdk(true);
  return sdk_;
}

std::shared_ptr<engine::ads::AdsSdk> AdsSdkProvider::MakeDefaultSdk(bool headless) {
  const AdsConfig& config = AdsConfigTools::Instance().Config();
  engine::ads::SimulatedAdsOptions options;
  options.videoSeconds = config.videoSeconds;
  if (headless) {
    options.initDelaySeconds = 0;
    options.loadDelaySeconds = 0;
    options.failureRate = 0;
    options.closeWhenFinished = true;
  } else {
    options.loadDelaySeconds = config.loadDelaySeconds;
    options.failureRate = config.failureRate;
  }
  if (engine::Application::HasCurrent())
    options.seed = engine::Application::Current().Config().seed;
  return engine::ads::MakeSimulatedAdsSdk(options);
}
