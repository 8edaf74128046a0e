// The advertising SDK: rewarded and full-screen video adverts.
//
// The game initialises the SDK with its application id, asks it for an ad
// loader, and loads videos for advert slots. Each load reports to a load
// listener exactly once (an error or a loaded video). A loaded video gets an
// interaction listener (shown, bar clicked, closed, complete, error, reward
// verified, skipped) and a download listener (the advertised app's download),
// and can be shown and disposed.
//
// Every callback arrives on the main thread, during a frame (in the update
// step), never inside the call that caused it: a load that is answered at once
// is still answered in a later frame.
//
// Two implementations:
// - the simulated SDK for the desktop: loads answer after a configurable delay
//   and fail at a configurable rate; a shown video is a full-screen overlay
//   drawn in front of every canvas (a dark screen, a small animated advert of
//   our own, a countdown, a skip button, a close button and an action bar);
// - FakeAdsSdk for tests: nothing happens until the test says so.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ads {

enum class Orientation { Vertical, Horizontal };

// What a load request asks for: one advert slot of the SDK account.
struct AdSlot {
  std::string codeId;  // the slot identifier
  bool supportDeepLink = false;
  int imageAcceptedWidth = 0;
  int imageAcceptedHeight = 0;
  std::optional<std::string> userId;      // not set: nothing is sent
  std::optional<std::string> mediaExtra;  // not set: nothing is sent
  Orientation orientation = Orientation::Vertical;
};

// ---- listeners (the game implements them) ----

// The download of the app an advert offers.
class DownloadListener {
 public:
  virtual ~DownloadListener() = default;
  virtual void OnIdle() = 0;
  virtual void OnDownloadActive(std::int64_t totalBytes, std::int64_t currentBytes,
                                const std::string& fileName, const std::string& appName) = 0;
  virtual void OnDownloadPaused(std::int64_t totalBytes, std::int64_t currentBytes,
                                const std::string& fileName, const std::string& appName) = 0;
  virtual void OnDownloadFailed(std::int64_t totalBytes, std::int64_t currentBytes,
                                const std::string& fileName, const std::string& appName) = 0;
  virtual void OnDownloadFinished(std::int64_t totalBytes, const std::string& fileName,
                                  const std::string& appName) = 0;
  virtual void OnInstalled(const std::string& fileName, const std::string& appName) = 0;
};

class RewardVideoInteractionListener {
 public:
  virtual ~RewardVideoInteractionListener() = default;
  virtual void OnAdShow() = 0;
  virtual void OnAdVideoBarClick() = 0;
  // The player left the video; the last callback of a shown video.
  virtual void OnAdClose() = 0;
  virtual void OnVideoComplete() = 0;
  virtual void OnVideoError() = 0;
  // Only after the video was shown, at most once per showing.
  virtual void OnRewardVerify(bool rewardVerify, std::int32_t rewardAmount,
                              const std::string& rewardName) = 0;
  virtual void OnSkippedVideo() = 0;
};

class FullScreenVideoInteractionListener {
 public:
  virtual ~FullScreenVideoInteractionListener() = default;
  virtual void OnAdShow() = 0;
  virtual void OnAdVideoBarClick() = 0;
  virtual void OnAdClose() = 0;
  virtual void OnVideoComplete() = 0;
  virtual void OnVideoError() = 0;
  virtual void OnSkippedVideo() = 0;
};

// ---- loaded videos ----

class RewardVideo {
 public:
  virtual ~RewardVideo() = default;
  virtual void SetInteractionListener(std::shared_ptr<RewardVideoInteractionListener> l) = 0;
  virtual void SetDownloadListener(std::shared_ptr<DownloadListener> l) = 0;
  // Puts the video on screen. A video is shown at most once; showing it again,
  // or after it was disposed, reports a video error.
  virtual void Show() = 0;
  // Releases the video. One that is on screen stays there until the player
  // leaves it, and its callbacks still arrive.
  virtual void Dispose() = 0;
};

class FullScreenVideo {
 public:
  virtual ~FullScreenVideo() = default;
  virtual void SetInteractionListener(std::shared_ptr<FullScreenVideoInteractionListener> l) = 0;
  virtual void SetDownloadListener(std::shared_ptr<DownloadListener> l) = 0;
  virtual void Show() = 0;
  virtual void Dispose() = 0;
};

class RewardVideoLoadListener {
 public:
  virtual ~RewardVideoLoadListener() = default;
  virtual void OnError(std::int32_t code, const std::string& message) = 0;
  virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideo> ad) = 0;
  // Express (template-rendered) videos; only sent for express requests.
  virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideo> ad) = 0;
  // The video's media is on the device (after the load).
  virtual void OnRewardVideoCached() = 0;
};

class FullScreenVideoLoadListener {
 public:
  virtual ~FullScreenVideoLoadListener() = default;
  virtual void OnError(std::int32_t code, const std::string& message) = 0;
  virtual void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo> ad) = 0;
  virtual void OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideo> ad) = 0;
  virtual void OnFullScreenVideoCached() = 0;
};

// ---- the SDK ----

class AdLoader {
 public:
  virtual ~AdLoader() = default;
  virtual void LoadRewardVideoAd(const AdSlot& slot,
                                 std::shared_ptr<RewardVideoLoadListener> listener) = 0;
  virtual void LoadFullScreenVideoAd(const AdSlot& slot,
                                     std::shared_ptr<FullScreenVideoLoadListener> listener) = 0;
};

// Load errors the implementations here report.
namespace errors {
inline constexpr std::int32_t kNoFill = 1;          // nothing to show for the slot
inline constexpr std::int32_t kNetwork = 2;         // the request did not get through
inline constexpr std::int32_t kBadSlot = 3;         // no slot identifier
inline constexpr std::int32_t kNotInitialised = 4;  // loads before a successful Init
}  // namespace errors

class AdsSdk {
 public:
  using InitDone = std::function<void(bool success, const std::string& message)>;
  virtual ~AdsSdk() = default;
  // Starts the SDK for an application id; `done` runs once, in a later frame.
  virtual void Init(const std::string& appId, InitDone done) = 0;
  virtual std::shared_ptr<AdLoader> CreateAdLoader() = 0;
  // Asks the player for the permissions the SDK needs, if it has not got them.
  virtual void RequestPermissionIfNecessary() = 0;
};

// ---- the simulated desktop SDK ----

// What the simulated overlay says. The game fills it in the player's language
// from its string tables; these defaults are the Chinese texts. `seconds` holds
// "{0}" where the seconds left go.
struct SimulatedAdsTexts {
  std::string headline = "演示广告\n包裹飞快送达，一路好心情";
  std::string headlineWide = "演示广告 · 包裹飞快送达";  // over a landscape video
  std::string tag = "广告";
  std::string skip = "跳过";
  std::string close = "关闭";
  std::string learnMore = "了解详情";
  std::string seconds = "{0} 秒";
  std::string skippedNoReward = "已跳过，本次没有奖励";
  std::string skipped = "已跳过";
  std::string rewarded = "奖励已到手！";
  std::string finished = "广告已播完";
};

struct SimulatedAdsOptions {
  double initDelaySeconds = 0.2;
  double loadDelaySeconds = 1.5;  // request to result (real time, not game time)
  double failureRate = 0;         // share of loads answered with an error, 0..1
  int failFirstLoads = 0;         // so many first loads fail (an outage at start)
  double videoSeconds = 5;        // how long a video runs before its reward
  // The player leaves a video by itself as soon as it ends (runs without a
  // player, such as the bot, are never held by an advert).
  bool closeWhenFinished = false;
  std::int32_t rewardAmount = 1;
  std::string rewardName = "reward";
  std::uint64_t seed = 1;  // of the SDK's own random source (failures)
  // Asked each time an overlay opens, so that a language switched in between
  // shows; without it the overlay uses the defaults.
  std::function<SimulatedAdsTexts()> texts;
};

// Delays and times follow the frames' unscaled time, so a paused game does
// not hold adverts back, and a headless run with a virtual clock is exact.
std::shared_ptr<AdsSdk> MakeSimulatedAdsSdk(const SimulatedAdsOptions& options = {});

// Node names of the simulated overlay, for input scripts and tests.
namespace overlay {
inline constexpr const char* kRoot = "AdsOverlay";
inline constexpr const char* kSkip = "ads_Skip";
inline constexpr const char* kClose = "ads_Close";
inline constexpr const char* kBar = "ads_Bar";
inline constexpr const char* kCountdown = "ads_Countdown";
}  // namespace overlay

// ---- the scriptable fake for tests ----

enum class VideoKind { Reward, FullScreen };

// Delivers the SDK's callbacks in frames (internal).
class Dispatcher;

// Records every call and answers only when told. Whatever it is told to
// deliver arrives in the next frame, in the order told. Showing a video
// reports "shown" in the next frame by itself.
class FakeAdsSdk final : public AdsSdk, public std::enable_shared_from_this<FakeAdsSdk> {
 public:
  // One video the fake handed out; the test plays the player's part on it.
  class Video final : public RewardVideo, public FullScreenVideo {
   public:
    VideoKind Kind() const { return kind_; }
    const AdSlot& Slot() const { return slot_; }
    int ShowCount() const { return shows_; }
    bool Shown() const { return shows_ > 0; }
    bool Disposed() const { return disposed_; }
    bool Closed() const { return closed_; }
    bool OnScreen() const { return shows_ > 0 && !closed_; }
    bool HasInteractionListener() const { return reward_ || fullScreen_; }
    bool HasDownloadListener() const { return download_ != nullptr; }

    // The player's part. Verify is for rewarded videos that are on screen.
    void BarClick();
    void Complete();
    void Error();
    void Verify(bool verified, std::int32_t amount = 1, const std::string& name = "reward");
    void Skip();
    // Leaves the video (a video not on screen cannot be closed).
    void Close();
    // The advertised app's download.
    void DownloadIdle();
    void DownloadActive(std::int64_t total, std::int64_t current);
    void DownloadPaused(std::int64_t total, std::int64_t current);
    void DownloadFailed(std::int64_t total, std::int64_t current);
    void DownloadFinished(std::int64_t total);
    void Installed();

    // What the game calls.
    void SetInteractionListener(std::shared_ptr<RewardVideoInteractionListener> l) override;
    void SetInteractionListener(std::shared_ptr<FullScreenVideoInteractionListener> l) override;
    void SetDownloadListener(std::shared_ptr<DownloadListener> l) override;
    void Show() override;
    void Dispose() override { disposed_ = true; }

    static constexpr const char* kFileName = "demo.apk";
    static constexpr const char* kAppName = "Demo App";

   private:
    friend class FakeAdsSdk;
    // Runs `call` on the interaction listener of the video's kind (next frame).
    void Deliver(std::function<void()> call);
    std::weak_ptr<FakeAdsSdk> sdk_;
    VideoKind kind_ = VideoKind::Reward;
    AdSlot slot_;
    std::shared_ptr<RewardVideoInteractionListener> reward_;
    std::shared_ptr<FullScreenVideoInteractionListener> fullScreen_;
    std::shared_ptr<DownloadListener> download_;
    int shows_ = 0;
    bool disposed_ = false;
    bool closed_ = false;
  };

  struct LoadRequest {
    VideoKind kind = VideoKind::Reward;
    AdSlot slot;
    bool answered = false;
  };

  FakeAdsSdk();
  ~FakeAdsSdk() override;

  void Init(const std::string& appId, InitDone done) override;
  std::shared_ptr<AdLoader> CreateAdLoader() override;
  void RequestPermissionIfNecessary() override { ++permissionRequests_; }

  int InitCalls() const { return initCalls_; }
  const std::string& AppId() const { return appId_; }
  int LoadersCreated() const { return loaders_; }
  int PermissionRequests() const { return permissionRequests_; }
  // Answers the pending Init. False when none is pending.
  bool FinishInit(bool success, const std::string& message = "success");

  // Every load request ever made, in order.
  const std::vector<LoadRequest>& Requests() const { return requests_; }
  // Requests of a slot not answered yet.
  int PendingLoads(const std::string& codeId) const;
  // Answers the oldest pending request of the slot with a video (and then
  // "cached"), with an express video, or with an error. Null / false when the
  // slot has no pending request.
  std::shared_ptr<Video> SucceedLoad(const std::string& codeId);
  std::shared_ptr<Video> SucceedExpressLoad(const std::string& codeId);
  bool FailLoad(const std::string& codeId, std::int32_t code = errors::kNoFill,
                const std::string& message = "no ad");

  // Videos handed out, in order; the one on screen, if any.
  const std::vector<std::shared_ptr<Video>>& Videos() const { return videos_; }
  std::shared_ptr<Video> OnScreen() const;

 private:
  class Loader;
  struct PendingListener {
    std::shared_ptr<RewardVideoLoadListener> reward;
    std::shared_ptr<FullScreenVideoLoadListener> fullScreen;
  };
  void Request(VideoKind kind, const AdSlot& slot, PendingListener listener);
  std::shared_ptr<Video> Answer(const std::string& codeId, bool express);
  int FindPending(const std::string& codeId) const;
  void Deliver(std::function<void()> call);

  std::shared_ptr<Dispatcher> dispatcher_;
  std::string appId_;
  InitDone pendingInit_;
  int initCalls_ = 0;
  int loaders_ = 0;
  int permissionRequests_ = 0;
  std::vector<LoadRequest> requests_;
  std::vector<PendingListener> listeners_;  // parallel to requests_
  std::vector<std::shared_ptr<Video>> videos_;
};

}  // namespace engine::ads
