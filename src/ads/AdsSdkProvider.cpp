/*
 * Holds the advert SDK and builds a simulated one from the advertising settings when none has been
 * set. Headless runs get immediate, reliable answers, while other runs follow the configured delay
 * and failure rate.
 */
#include "ads/AdsSdkProvider.hpp"

#include "ads/AdsConfigTools.hpp"
#include "data/StringTools.hpp"
#include "engine/Application.hpp"

std::shared_ptr<engine::ads::AdsSdk> AdsSdkProvider::Sdk() {
  // The default is built headless on first use and kept, so later calls share the same SDK.
  if (!sdk_) sdk_ = MakeDefaultSdk(true);
  return sdk_;
}

std::shared_ptr<engine::ads::AdsSdk> AdsSdkProvider::MakeDefaultSdk(bool headless) {
  const AdsConfig& config = AdsConfigTools::Instance().Config();
  engine::ads::SimulatedAdsOptions options;
  options.videoSeconds = config.videoSeconds;
  if (headless) {
    // Replaces the configured timing: the built-in 1.5 second load delay becomes 0 here, though
    // videoSeconds still applies.
    options.initDelaySeconds = 0;
    options.loadDelaySeconds = 0;
    options.failureRate = 0;
    options.closeWhenFinished = true;
  } else {
    options.loadDelaySeconds = config.loadDelaySeconds;
    options.failureRate = config.failureRate;
  }
  // Texts are looked up when the SDK calls this, not while the options are built; each lookup is
  // also given the default text.
  options.texts = [] {
    const StringTools& s = StringTools::Instance();
    engine::ads::SimulatedAdsTexts t;
    t.headline = s.Text(text_key::kAdsHeadline, t.headline);
    t.headlineWide = s.Text(text_key::kAdsHeadlineWide, t.headlineWide);
    t.tag = s.Text(text_key::kAdsTag, t.tag);
    t.skip = s.Text(text_key::kAdsSkip, t.skip);
    t.close = s.Text(text_key::kAdsClose, t.close);
    t.learnMore = s.Text(text_key::kAdsLearnMore, t.learnMore);
    t.seconds = s.Text(text_key::kAdsSeconds, t.seconds);
    t.skippedNoReward = s.Text(text_key::kAdsSkippedNoReward, t.skippedNoReward);
    t.skipped = s.Text(text_key::kAdsSkipped, t.skipped);
    t.rewarded = s.Text(text_key::kAdsRewarded, t.rewarded);
    t.finished = s.Text(text_key::kAdsFinished, t.finished);
    return t;
  };
  // Without an application the seed keeps the default of the options.
  if (engine::Application::HasCurrent())
    options.seed = engine::Application::Current().Config().seed;
  return engine::ads::MakeSimulatedAdsSdk(options);
}
