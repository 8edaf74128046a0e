// What the advert slots share: where their requests go (handed in when the slot
// is made), the slot description sent with each request, the notes the SDK
// reports about an app download, and tying a loaded video to its relay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/AdsSdk.hpp"

// Where the slots' requests go: the SDK's ad loader, made on first use; every use
// also asks the SDK for the permissions it needs, if necessary.
class AdRequests {
 public:
  explicit AdRequests(std::shared_ptr<engine::ads::AdsSdk> sdk) : sdk_(std::move(sdk)) {}
  // None without an SDK.
  std::shared_ptr<engine::ads::AdLoader> Loader();

 private:
  std::shared_ptr<engine::ads::AdsSdk> sdk_;
  std::shared_ptr<engine::ads::AdLoader> loader_;
};

class AdvertSlot : public engine::ads::DownloadListener {
 public:
  // Download listener: each note goes to the log.
  void OnIdle() override {}
  void OnDownloadActive(std::int64_t totalBytes, std::int64_t currentBytes,
                        const std::string& fileName, const std::string& appName) override;
  void OnDownloadPaused(std::int64_t totalBytes, std::int64_t currentBytes,
                        const std::string& fileName, const std::string& appName) override;
  void OnDownloadFailed(std::int64_t totalBytes, std::int64_t currentBytes,
                        const std::string& fileName, const std::string& appName) override;
  void OnDownloadFinished(std::int64_t totalBytes, const std::string& fileName,
                          const std::string& appName) override;
  void OnInstalled(const std::string& fileName, const std::string& appName) override;

 protected:
  // `finishedNote` is the slot's note for a finished download.
  AdvertSlot(std::shared_ptr<AdRequests> requests, std::string finishedNote)
      : requests_(std::move(requests)), finishedNote_(std::move(finishedNote)) {}
  ~AdvertSlot() override = default;

  // The loader for the next request; none when the SDK gives none. Without
  // anywhere to send requests, `errorPrefix` and the reason go to the log.
  std::shared_ptr<engine::ads::AdLoader> Loader(const std::string& errorPrefix);
  // The description every slot sends: its id, deep links, a portrait-sized picture.
  static engine::ads::AdSlot Describe(const std::string& codeId,
                                      engine::ads::Orientation orientation);
  // The relay hears what the player does with the video and with its download.
  template <class Video, class Relay>
  static void Attach(Video& ad, const std::shared_ptr<Relay>& relay) {
    ad.SetInteractionListener(relay);
    ad.SetDownloadListener(relay);
  }

 private:
  std::shared_ptr<AdRequests> requests_;
  std::string finishedNote_;
};
