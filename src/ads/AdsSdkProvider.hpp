// Which advertising SDK the game talks to. The app chooses it at start-up,
// beside the platform, and hands it in; nothing below the app asks which
// platform runs. The simulated SDK takes the advertising settings
// (AdsConfigTools): with the configured load delay and failure rate in a window;
// headless, it answers at once, never fails and leaves each video as soon as it
// ends, so that nothing waits for a player. Where nobody handed one in (a test of
// a few screens), the first use makes that headless one.
#pragma once

#include <memory>

#include "engine/AdsSdk.hpp"
#include "framework/SingletonBase.hpp"

class AdsSdkProvider : public net::quillfen::SingletonBase<AdsSdkProvider> {
 public:
  std::shared_ptr<engine::ads::AdsSdk> Sdk();
  void Sdk(std::shared_ptr<engine::ads::AdsSdk> sdk) { sdk_ = std::move(sdk); }

  // The simulated SDK with the advertising settings, for a window or headless.
  static std::shared_ptr<engine::ads::AdsSdk> MakeDefaultSdk(bool headless);

 private:
  friend class net::quillfen::SingletonBase<AdsSdkProvider>;
  AdsSdkProvider() = default;

  std::shared_ptr<engine::ads::AdsSdk> sdk_;
};
