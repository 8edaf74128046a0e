// Relays of the SDK's callbacks to an advert slot. The SDK keeps its listeners
// alive; a relay holds its slot weakly, so a slot that is gone (its controller
// left the scene) is neither kept alive nor called.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/AdsSdk.hpp"

namespace ads_relay {

template <class Owner>
class DownloadRelay : public engine::ads::DownloadListener {
 public:
  explicit DownloadRelay(std::weak_ptr<Owner> owner) : owner_(std::move(owner)) {}

  void OnIdle() override {
    With([&](Owner& o) { o.OnIdle(); });
  }
  void OnDownloadActive(std::int64_t total, std::int64_t current, const std::string& file,
                        const std::string& app) override {
    With([&](Owner& o) { o.OnDownloadActive(total, current, file, app); });
  }
  void OnDownloadPaused(std::int64_t total, std::int64_t current, const std::string& file,
                        const std::string& app) override {
    With([&](Owner& o) { o.OnDownloadPaused(total, current, file, app); });
  }
  void OnDownloadFailed(std::int64_t total, std::int64_t current, const std::string& file,
                        const std::string& app) override {
    With([&](Owner& o) { o.OnDownloadFailed(total, current, file, app); });
  }
  void OnDownloadFinished(std::int64_t total, const std::string& file,
                          const std::string& app) override {
    With([&](Owner& o) { o.OnDownloadFinished(total, file, app); });
  }
  void OnInstalled(const std::string& file, const std::string& app) override {
    With([&](Owner& o) { o.OnInstalled(file, app); });
  }

 protected:
  template <class F>
  void With(F&& f) {
    if (auto o = owner_.lock()) f(*o);
  }
  std::weak_ptr<Owner> owner_;
};

}  // namespace ads_relay
