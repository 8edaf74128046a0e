/*
 * Turns a verified rewarded video into gold. The amount is worked out each time the window is
 * enabled and kept in getNum, which both the label and the later payment read. A press on btn_get
 * hands AdsCtl a callback, and the outcome comes back through it.
 */
#include "ads/AdsWindow.hpp"

#include <limits>
#include <string>
#include <utility>

#include "ads/AdsCtl.hpp"
#include "data/StageTools.hpp"
#include "engine/Log.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"

void AdsWindow::OnWake() {
  UIBase::OnWake();
  // Bound at wake rather than at the first update, so that a press in the
  // first frame the window is open is answered too.
  AddClickListener(btn_get, [this] { GetGoldByAds(); });
  AddClickListener(btn_Close, [this] { HidePanel(); });
}

void AdsWindow::OnEnable() {
  auto& player = PlayerDataCtl::Instance();
  std::int32_t s = player.GetNextStageID();
  if (s == -1) s = player.GetCurrentStage();  // every stage passed
  // Computed in 64 bits so that the clamp sees the true product: a cost of 300,000,000 gives
  // 3,000,000,000, which becomes 2,147,483,647. A stage not in the table offers 0.
  std::int64_t offer = 0;
  if (const StageItem* stage = StageTools::Instance().GetStageItem(s))
    offer = 10 * static_cast<std::int64_t>(stage->cost);
  if (offer < 0) offer = 0;
  if (offer > std::numeric_limits<std::int32_t>::max())
    offer = std::numeric_limits<std::int32_t>::max();
  getNum = static_cast<std::int32_t>(offer);
  SetText(txt_GetByAdsNum, std::to_string(getNum));
}

void AdsWindow::ShowAdWindow(std::function<void()> finished) {
  getFinished = std::move(finished);
  ShowPanel();
}

void AdsWindow::GetGoldByAds() {
  AdsCtl* ads = AdsCtl::Instance();
  if (!ads) {
    engine::log::Error("请先加载广告");
    return;
  }
  // Held weakly, because the answer may come after the window is gone; nothing is paid then.
  engine::Weak<AdsWindow> self(this);
  ads->ShowGoldAD([self](bool isSuccess) {
    AdsWindow* window = self.Get();
    if (!isSuccess || !window) return;
    window->HidePanel();
    // An offer of 0 skips the payment, yet the continuation still runs.
    if (window->getNum > 0) KnapsackCtl::Instance().ChangeGold(window->getNum);
    if (window->getFinished) window->getFinished();
  });
}
