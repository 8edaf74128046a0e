// Which advertising SDK the game talks to. The app may choose one at start-up;
// otherwise the first use makes the simulated one from the advertising
// settings (AdsConfigTools): with the configured load delay and failure rate
// in a window; in headless runs answering at once, never failing, and leaving
// each video as soon as it ends, so that nothing waits for a player.
#pragma once

#include <memory>

#include "engine/AdsSdk.hpp"
#include "framework/SingletonBase.hpp"

class AdsSdkProvider : public net::quillfen::SingletonBase<AdsSdkProvider> {
 public:
  std::shared_ptr<engine::ads::AdsSdk> Sdk();
  void Sdk(std::shared_ptr<engine::ads::AdsSdk> sdk) { sdk_ = std::move(sdk); }

  // The simulated SDK with the advertising settings.
  static std::shared_ptr<engine::ads::AdsSdk> MakeDefaultSdk(bool headless);

 private:
  friend class net::quillfen::SingletonBase<AdsSdkProvider>;
  AdsSdkProvider() = default;

  std::shared_ptr<engine::ads::AdsSdk> sdk_;
};
