// The timed-reward window of the main menu: the time gathered, the gold it pays, and
// two ways to collect it: plainly, or twice after a rewarded video.
#pragma once

#include <string>

#include "framework/UIBase.hpp"

class TimeRewardWindow : public net::quillfen::UIBase {
 public:
  std::string txt_Time = "txt_Time";
  std::string txt_coin = "txt_coin";
  std::string btn_GetTimeReword = "btn_GetTimeReword";
  std::string btn_GetTimeRewordDouble = "btn_GetTimeRewordDouble";
  // Closes the window without collecting.
  std::string btn_Close = "btn_Close";

  void ReflashUI();
  void GetTimeReword();
  void GetTimeRewordDouble();

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Pays `times` x the reward of this moment and restarts the period.
  void Collect(int times);
};
