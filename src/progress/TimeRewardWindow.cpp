/*
 * Shows the timed reward and pays it once or, after a watched video, twice. The clock and amount
 * come from TimeRewordCtl, and the text is refreshed by an event while the window is enabled; both
 * buttons end in Collect.
 */
#include "progress/TimeRewardWindow.hpp"

#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/ProgressScreens.hpp"
#include "progress/TimeRewordCtl.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;

void TimeRewardWindow::OnWake() {
  UIBase::OnWake();
  HidePanel();
}

void TimeRewardWindow::OnStart() {
  AddClickListener(btn_GetTimeReword, [this] { GetTimeReword(); });
  AddClickListener(btn_GetTimeRewordDouble, [this] { GetTimeRewordDouble(); });
  AddClickListener(btn_Close, [this] { HidePanel(); });
}

// Refreshes at once, since events sent while the window was disabled did not reach it. OnDisable
// must remove the same listener.
void TimeRewardWindow::OnEnable() {
  ReflashUI();
  EventCenter::Instance().AddListener(EventKey::ReFlashTimeReword,
                                      Listener<>(this, &TimeRewardWindow::ReflashUI));
}

void TimeRewardWindow::OnDisable() {
  EventCenter::Instance().RemoveListener(EventKey::ReFlashTimeReword,
                                         Listener<>(this, &TimeRewardWindow::ReflashUI));
}

void TimeRewardWindow::ReflashUI() {
  auto& ctl = TimeRewordCtl::Ensure();
  std::string text;
  // When no time is given, both texts keep their last content.
  if (!ctl.GetTime(text)) return;
  SetText(txt_Time, text);
  SetText(txt_coin, std::to_string(ctl.GetTimeRewordValue()));
}

void TimeRewardWindow::Collect(int times) {
  auto& ctl = TimeRewordCtl::Ensure();
  // The amount is read before currentTime is reset below.
  KnapsackCtl::Instance().ChangeItemNum(KnapsackCtl::GoldID, times * ctl.GetTimeRewordValue());
  ctl.currentTime = -1;
  PlayerDataCtl::Instance().GetLastGetTimeReword();
  HidePanel();
  if (auto* menu = PlayerDataView::Current()) menu->ReflashPlayerData();
}

void TimeRewardWindow::GetTimeReword() {
  Collect(1);
  // The full-screen video follows once the player has seen the gold arrive.
  auto advert = [] {
    // Looked up when the callback runs, as the controller may have changed by then.
    if (auto* ads = RewardedVideos::Current()) ads->ShowAdFullScan();
  };
  if (auto* menu = PlayerDataView::Current())
    menu->AfterRewardShown(advert);
  else
    advert();
}

void TimeRewardWindow::GetTimeRewordDouble() {
  auto* ads = RewardedVideos::Current();
  // Without a video controller nothing is paid and the window stays open.
  if (!ads) return;
  // The weak handle covers a window destroyed during the video: the callback then does nothing.
  ads->ShowTimeReworeAd([weak = engine::Weak<TimeRewardWindow>(this)](bool isSuccess) {
    if (!isSuccess) return;
    if (auto* self = weak.Get()) self->Collect(2);
  });
}
