// The daily delivery's window, opened from the map's DAILY button: today's rule, target,
// cars and parcels, the most it pays and that it is played once today. Play starts
// it (the day then counts as played); Close leaves the day as it was.
#pragma once

#include <optional>
#include <string>

#include "data/StageTools.hpp"
#include "framework/UIBase.hpp"

class DailyWindow : public net::quillfen::UIBase {
 public:
  std::string txt_StageName = "txt_StageName";
  std::string txt_Target = "txt_Target";
  std::string txt_Limit = "txt_Limit";
  std::string img_ForbiddenIcon = "img_ForbiddenIcon";
  std::string txt_CarNum = "txt_CarNum";
  std::string txt_TotalNum = "txt_TotalNum";
  std::string txt_Reward = "txt_Reward";
  std::string btn_Play = "btn_Play";
  std::string btn_Close = "btn_Close";

  // Fills the window with today's offered stage and shows it; false (the window stays
  // hidden) when today is not offered.
  bool Open();

 protected:
  void OnWake() override;

 private:
  void Fill();
  void Play();

  std::optional<StageItem> stage_;
};
