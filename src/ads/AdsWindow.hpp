// The gold advertisement window: it offers 10 times the next stage's entry
// cost in gold for watching a rewarded video. Opened through
// ParveloUICtl::ShowAdsWindow from the stage window (gold too short for the
// stage) and from the main menu's add-coin button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/UIBase.hpp"

class AdsWindow : public net::quillfen::UIBase {
 public:
  // Child names.
  std::string txt_GetByAdsNum = "txt_GetByAdsNum";
  std::string btn_get = "btn_get";
  std::string btn_Close = "btn_Close";

  // The gold offered (set each time the window is enabled).
  std::int32_t getNum = 0;
  // Runs after the gold was paid, or none.
  std::function<void()> getFinished;

  // Stores the continuation and shows the window.
  void ShowAdWindow(std::function<void()> getFinished);
  // Shows the gold video; when the reward is verified, hides the window, pays
  // `getNum` gold and runs `getFinished`. Otherwise the window stays open.
  void GetGoldByAds();

 protected:
  void OnWake() override;
  void OnEnable() override;
};
