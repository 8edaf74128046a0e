// What the advert slots share: where their requests go (handed in when the slot
// is made), the slot description sent with each request, the notes the SDK
// reports about an app download, tying a loaded video to its relay, asking
// again after a failed load, and telling who listens when a video covers the
// screen.
#pragma once

#include <cstdint>
#include <functional>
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

  // Told true when one of this slot's videos comes on screen and false when it
  // has gone (closed, or its show failed). Set by whoever owns the slot.
  std::function<void(bool onScreen)> onScreen;

  // Requests a video for the slot.
  virtual void LoadAds() = 0;

  // The wait before the next request after `failures` failed loads in a row:
  // 2 s, 4 s, 8 s ... at most 60 s.
  static double RetryWaitSeconds(int failures);
  // Failed loads since the last one that brought a video.
  int FailedLoads() const { return failedLoads_; }
  // A request is due after a failed load.
  bool RetryPending() const { return retryTask_ != 0; }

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

  // After a failed load: the slot asks again (LoadAds) once the wait for this
  // many failures in a row has passed, on the task timer, which runs while the
  // game is paused. A slot without a slot id is not asked again: waiting will
  // not mend it. `self` is this slot; a slot that is gone by then asks nothing.
  void LoadFailed(std::int32_t code, std::weak_ptr<AdvertSlot> self);
  // A video arrived: the next failure waits the shortest time again.
  void LoadSucceeded() { failedLoads_ = 0; }
  // A request is going out now: the one waiting is not needed.
  void CancelRetry();
  // The slot's video came on screen or went.
  void Covering(bool on) {
    if (onScreen) onScreen(on);
  }

 private:
  std::shared_ptr<AdRequests> requests_;
  std::string finishedNote_;
  int failedLoads_ = 0;
  std::int32_t retryTask_ = 0;
};
