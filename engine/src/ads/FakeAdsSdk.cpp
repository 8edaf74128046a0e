// The scriptable SDK of the tests.
#include <utility>

#include "AdsDispatch.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Log.hpp"

namespace engine::ads {

// Turns load calls into requests of the SDK. It holds the SDK weakly, so a load made after the SDK
// is gone is dropped without a callback.
class FakeAdsSdk::Loader final : public AdLoader {
 public:
  explicit Loader(std::weak_ptr<FakeAdsSdk> sdk) : sdk_(std::move(sdk)) {}
  void LoadRewardVideoAd(const AdSlot& slot,
                         std::shared_ptr<RewardVideoLoadListener> listener) override {
    // Exactly one of the two listener fields is passed along; the answering code tells the kinds
    // apart by which one is set.
    if (auto s = sdk_.lock()) s->Request(VideoKind::Reward, slot, {std::move(listener), nullptr});
  }
  void LoadFullScreenVideoAd(const AdSlot& slot,
                             std::shared_ptr<FullScreenVideoLoadListener> listener) override {
    if (auto s = sdk_.lock())
      s->Request(VideoKind::FullScreen, slot, {nullptr, std::move(listener)});
  }

 private:
  std::weak_ptr<FakeAdsSdk> sdk_;
};

FakeAdsSdk::FakeAdsSdk() : dispatcher_(std::make_shared<Dispatcher>()) {}
FakeAdsSdk::~FakeAdsSdk() = default;

void FakeAdsSdk::Deliver(std::function<void()> call) {
  // Even without a delay the call waits for a later frame, so no listener is called from inside
  // the test's own call.
  dispatcher_->Post(0, std::move(call));
}

void FakeAdsSdk::Init(const std::string& appId, InitDone done) {
  ++initCalls_;
  appId_ = appId;
  // Only kept here. Nothing is reported until FinishInit, and a second Init before that replaces
  // the first callback.
  pendingInit_ = std::move(done);
}

bool FakeAdsSdk::FinishInit(bool success, const std::string& message) {
  // False when no init is waiting, which includes one that was given an empty callback.
  if (!pendingInit_) return false;
  Deliver([done = std::move(pendingInit_), success, message] { done(success, message); });
  // A moved-from std::function has no guaranteed state, so it is emptied by hand to make a second
  // FinishInit return false.
  pendingInit_ = nullptr;
  return true;
}

std::shared_ptr<AdLoader> FakeAdsSdk::CreateAdLoader() {
  ++loaders_;
  // The weak pointer is only valid if the SDK itself is owned by a shared_ptr.
  return std::make_shared<Loader>(weak_from_this());
}

void FakeAdsSdk::Request(VideoKind kind, const AdSlot& slot, PendingListener listener) {
  // Both lists grow together, so a request and its listener share one index. Answered requests are
  // marked, not removed, which keeps the indices stable.
  requests_.push_back({kind, slot, false});
  listeners_.push_back(std::move(listener));
}

// Returns the oldest unanswered request. With two loads of one id waiting at 0 and 1, the first
// answer takes 0, the next takes 1, and a third finds -1.
int FakeAdsSdk::FindPending(const std::string& codeId) const {
  for (std::size_t i = 0; i < requests_.size(); ++i)
    if (!requests_[i].answered && requests_[i].slot.codeId == codeId) return static_cast<int>(i);
  return -1;
}

int FakeAdsSdk::PendingLoads(const std::string& codeId) const {
  int n = 0;
  for (auto& r : requests_)
    if (!r.answered && r.slot.codeId == codeId) ++n;
  return n;
}

// Common path of both successful loads. It marks the request, builds a video from it and posts the
// callbacks that fit the listener's kind. The video is returned at once, so the test can hold it
// before the listener has heard of it. Null means no load was waiting for this id.
std::shared_ptr<FakeAdsSdk::Video> FakeAdsSdk::Answer(const std::string& codeId, bool express) {
  int i = FindPending(codeId);
  if (i < 0) return nullptr;
  auto& request = requests_[static_cast<std::size_t>(i)];
  request.answered = true;
  auto video = std::make_shared<Video>();
  // Weak, because the SDK owns its videos through videos_ and a strong pointer back would keep
  // both alive forever.
  video->sdk_ = weak_from_this();
  video->kind_ = request.kind;
  video->slot_ = request.slot;
  videos_.push_back(video);
  PendingListener l = std::move(listeners_[static_cast<std::size_t>(i)]);
  listeners_[static_cast<std::size_t>(i)] = {};
  if (l.reward) {
    // The lambda owns the listener and the video, so both last until the callback has run.
    Deliver([l, video, express] {
      if (express)
        l.reward->OnExpressRewardVideoAdLoad(video);
      else
        l.reward->OnRewardVideoAdLoad(video);
    });
    // Posted after the load callback and run in that order, so a plain load reports loaded and
    // then cached. An express load reports only the first.
    if (!express) Deliver([l] { l.reward->OnRewardVideoCached(); });
  } else if (l.fullScreen) {
    Deliver([l, video, express] {
      if (express)
        l.fullScreen->OnExpressFullScreenVideoAdLoad(video);
      else
        l.fullScreen->OnFullScreenVideoAdLoad(video);
    });
    if (!express) Deliver([l] { l.fullScreen->OnFullScreenVideoCached(); });
  }
  return video;
}

std::shared_ptr<FakeAdsSdk::Video> FakeAdsSdk::SucceedLoad(const std::string& codeId) {
  return Answer(codeId, false);
}

std::shared_ptr<FakeAdsSdk::Video> FakeAdsSdk::SucceedExpressLoad(const std::string& codeId) {
  return Answer(codeId, true);
}

// Uses up the oldest waiting request just as a success does, but creates no video. False means
// nothing was waiting for this id.
bool FakeAdsSdk::FailLoad(const std::string& codeId, std::int32_t code,
                          const std::string& message) {
  int i = FindPending(codeId);
  if (i < 0) return false;
  requests_[static_cast<std::size_t>(i)].answered = true;
  PendingListener l = std::move(listeners_[static_cast<std::size_t>(i)]);
  listeners_[static_cast<std::size_t>(i)] = {};
  Deliver([l, code, message] {
    if (l.reward) l.reward->OnError(code, message);
    if (l.fullScreen) l.fullScreen->OnError(code, message);
  });
  return true;
}

// If several videos are on screen, the one loaded first is returned.
std::shared_ptr<FakeAdsSdk::Video> FakeAdsSdk::OnScreen() const {
  for (auto& v : videos_)
    if (v->OnScreen()) return v;
  return nullptr;
}

// ---- videos ----

void FakeAdsSdk::Video::SetInteractionListener(std::shared_ptr<RewardVideoInteractionListener> l) {
  reward_ = std::move(l);
}

void FakeAdsSdk::Video::SetInteractionListener(
    std::shared_ptr<FullScreenVideoInteractionListener> l) {
  fullScreen_ = std::move(l);
}

void FakeAdsSdk::Video::SetDownloadListener(std::shared_ptr<DownloadListener> l) {
  download_ = std::move(l);
}

void FakeAdsSdk::Video::Deliver(std::function<void()> call) {
  // Once the SDK is gone, the video's callbacks are dropped silently.
  if (auto sdk = sdk_.lock()) sdk->Deliver(std::move(call));
}

namespace {
// A call made on whichever interaction listener the video has (both kinds
// name their callbacks alike).
template <class Call>
std::function<void()> OnListener(std::shared_ptr<RewardVideoInteractionListener> r,
                                 std::shared_ptr<FullScreenVideoInteractionListener> f, Call call) {
  // Listeners are captured when the event is raised, not when it is delivered, so one set
  // afterwards doesn't get this event. The call has to be a generic lambda, because it is compiled
  // for both listener types.
  return [r = std::move(r), f = std::move(f), call] {
    if (r) call(*r);
    if (f) call(*f);
  };
}
}  // namespace

void FakeAdsSdk::Video::Show() {
  ++shows_;
  // The counter is already raised, so the first Show sees 1 and passes. A repeated or late Show is
  // logged and reported to the listener as a video error, not as a show.
  if (shows_ > 1 || disposed_) {
    log::Error("FakeAdsSdk: a video was shown twice or after it was disposed");
    Deliver(OnListener(reward_, fullScreen_, [](auto& l) { l.OnVideoError(); }));
    return;
  }
  Deliver(OnListener(reward_, fullScreen_, [](auto& l) { l.OnAdShow(); }));
}

// This and the next three only post their event. They check nothing and change no state, so a test
// can raise them in whatever order it needs.
void FakeAdsSdk::Video::BarClick() {
  Deliver(OnListener(reward_, fullScreen_, [](auto& l) { l.OnAdVideoBarClick(); }));
}
void FakeAdsSdk::Video::Complete() {
  Deliver(OnListener(reward_, fullScreen_, [](auto& l) { l.OnVideoComplete(); }));
}
void FakeAdsSdk::Video::Error() {
  Deliver(OnListener(reward_, fullScreen_, [](auto& l) { l.OnVideoError(); }));
}
void FakeAdsSdk::Video::Skip() {
  Deliver(OnListener(reward_, fullScreen_, [](auto& l) { l.OnSkippedVideo(); }));
}

void FakeAdsSdk::Video::Verify(bool verified, std::int32_t amount, const std::string& name) {
  ENGINE_ASSERT(kind_ == VideoKind::Reward, "only rewarded videos verify a reward");
  ENGINE_ASSERT(OnScreen(), "a reward is verified only while the video is on screen");
  // Doesn't go through OnListener, because that would need OnRewardVerify on the full-screen
  // listener too.
  Deliver([r = reward_, verified, amount, name] {
    if (r) r->OnRewardVerify(verified, amount, name);
  });
}

void FakeAdsSdk::Video::Close() {
  ENGINE_ASSERT(OnScreen(), "only a video on screen can be closed");
  // The state changes at once while OnAdClose arrives in a later frame, so the video is already
  // marked closed when the listener hears of it.
  closed_ = true;
  Deliver(OnListener(reward_, fullScreen_, [](auto& l) { l.OnAdClose(); }));
}

// The download events capture their listener when raised, like the interaction events, and do
// nothing if none was set.
void FakeAdsSdk::Video::DownloadIdle() {
  Deliver([d = download_] {
    if (d) d->OnIdle();
  });
}
void FakeAdsSdk::Video::DownloadActive(std::int64_t total, std::int64_t current) {
  // Both sizes come straight from the test and aren't compared with each other or with earlier
  // events.
  Deliver([d = download_, total, current] {
    if (d) d->OnDownloadActive(total, current, kFileName, kAppName);
  });
}
void FakeAdsSdk::Video::DownloadPaused(std::int64_t total, std::int64_t current) {
  Deliver([d = download_, total, current] {
    if (d) d->OnDownloadPaused(total, current, kFileName, kAppName);
  });
}
void FakeAdsSdk::Video::DownloadFailed(std::int64_t total, std::int64_t current) {
  Deliver([d = download_, total, current] {
    if (d) d->OnDownloadFailed(total, current, kFileName, kAppName);
  });
}
void FakeAdsSdk::Video::DownloadFinished(std::int64_t total) {
  Deliver([d = download_, total] {
    if (d) d->OnDownloadFinished(total, kFileName, kAppName);
  });
}
void FakeAdsSdk::Video::Installed() {
  Deliver([d = download_] {
    if (d) d->OnInstalled(kFileName, kAppName);
  });
}

}  // namespace engine::ads
