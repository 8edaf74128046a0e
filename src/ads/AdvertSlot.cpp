/*
 * Sends the slots' requests and repeats those that fail. A slot gets its loader through
 * AdRequests, which keeps one loader for all its users, and passes a failed load to LoadFailed,
 * which puts a later LoadAds on the task timer. failedLoads_ sets the wait, and retryTask_ holds
 * the id of the waiting task, with 0 for none.
 */
#include "ads/AdvertSlot.hpp"

#include <algorithm>
#include <utility>

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "framework/TimerTools.hpp"

namespace {
constexpr double kFirstRetrySeconds = 2;
constexpr double kLongestRetrySeconds = 60;
}  // namespace

std::shared_ptr<engine::ads::AdLoader> AdRequests::Loader() {
  if (!sdk_) return nullptr;
  if (!loader_) loader_ = sdk_->CreateAdLoader();
  sdk_->RequestPermissionIfNecessary();
  return loader_;
}

std::shared_ptr<engine::ads::AdLoader> AdvertSlot::Loader(const std::string& errorPrefix) {
  if (!requests_) {
    engine::log::Error(errorPrefix + ": the slot has nowhere to send its requests");
    return nullptr;
  }
  return requests_->Loader();
}

double AdvertSlot::RetryWaitSeconds(int failures) {
  double wait = kFirstRetrySeconds;
  // One failure gives 2 s, five give 32 s, and six reach 64 s, which the minimum cuts to 60 s. The
  // loop stops there, so a large count costs no more steps; zero or less also gives 2 s.
  for (int k = 1; k < failures && wait < kLongestRetrySeconds; ++k) wait *= 2;
  return std::min(wait, kLongestRetrySeconds);
}

void AdvertSlot::LoadFailed(std::int32_t code, std::weak_ptr<AdvertSlot> self) {
  // The cap keeps the counter from overflowing; the wait has long been at its maximum by then.
  if (failedLoads_ < 1000) ++failedLoads_;
  // Removes an earlier task first, so that a slot has at most one retry waiting.
  CancelRetry();
  if (code == engine::ads::errors::kBadSlot || !engine::Application::HasCurrent()) return;
  retryTask_ = net::quillfen::TimerTools::Instance().AddTimeTask(
      [self = std::move(self)] {
        if (auto slot = self.lock()) {
          // Cleared before LoadAds, whose CancelRetry would otherwise try to remove the task that
          // is running now.
          slot->retryTask_ = 0;
          slot->LoadAds();
        }
      },
      static_cast<float>(RetryWaitSeconds(failedLoads_)), net::quillfen::TimeUnit::Second, 1);
}

void AdvertSlot::CancelRetry() {
  if (retryTask_ == 0) return;
  // Without a timer there is no task to remove, but the id is still cleared.
  if (net::quillfen::TimerTools::HasInstance())
    net::quillfen::TimerTools::Instance().RemoveTimeTask(retryTask_);
  retryTask_ = 0;
}

// Only the id and the orientation vary between callers; the picture size stays the same for either
// orientation.
engine::ads::AdSlot AdvertSlot::Describe(const std::string& codeId,
                                         engine::ads::Orientation orientation) {
  engine::ads::AdSlot slot;
  slot.codeId = codeId;
  slot.supportDeepLink = true;
  slot.imageAcceptedWidth = 1080;
  slot.imageAcceptedHeight = 1920;
  slot.orientation = orientation;
  return slot;
}

void AdvertSlot::OnDownloadActive(std::int64_t, std::int64_t, const std::string&,
                                  const std::string&) {
  engine::log::Info("下载中，点击下载区域暂停");
}

void AdvertSlot::OnDownloadPaused(std::int64_t, std::int64_t, const std::string&,
                                  const std::string&) {
  engine::log::Info("下载暂停，点击下载区域继续");
}

void AdvertSlot::OnDownloadFailed(std::int64_t, std::int64_t, const std::string&,
                                  const std::string&) {
  engine::log::Error("下载失败，点击下载区域重新下载");
}

void AdvertSlot::OnDownloadFinished(std::int64_t, const std::string&, const std::string&) {
  engine::log::Info(finishedNote_);
}

void AdvertSlot::OnInstalled(const std::string&, const std::string&) {
  engine::log::Info("安装完成，点击下载区域打开");
}
