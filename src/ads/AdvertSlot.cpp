/*
 * Passes a slot's requests on to the SDK's ad loader and writes its download reports to the log. A
 * slot reaches the loader through its AdRequests, which keeps the one it made, so slots handed the
 * same AdRequests share it. The download methods change no state.
 */
#include "ads/AdvertSlot.hpp"

#include "engine/Log.hpp"

std::shared_ptr<engine::ads::AdLoader> AdRequests::Loader() {
  if (!sdk_) return nullptr;
  if (!loader_) loader_ = sdk_->CreateAdLoader();
  // Reached on each call with an SDK, also when the loader already exists, so permissions are
  // dealt with before the caller sends its request.
  sdk_->RequestPermissionIfNecessary();
  return loader_;
}

std::shared_ptr<engine::ads::AdLoader> AdvertSlot::Loader(const std::string& errorPrefix) {
  // Only a missing AdRequests is logged here; a missing SDK gives a null loader silently, so
  // callers must test the result.
  if (!requests_) {
    engine::log::Error(errorPrefix + ": the slot has nowhere to send its requests");
    return nullptr;
  }
  return requests_->Loader();
}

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
