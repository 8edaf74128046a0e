// The stage details window opened from the stage map: name, target, forbidden goods,
// cars, parcels and the entry cost; its start button pays the cost and starts the stage.
#pragma once

#include <cstdint>
#include <string>

#include "data/StageTools.hpp"
#include "framework/UIBase.hpp"

class StageWindow : public net::quillfen::UIBase {
 public:
  // How long the "not enough gold" tip shows before the free-gold window opens.
  static constexpr float kTipBeforeAdsSeconds = 1.2f;
  std::int32_t stageID = 0;
  const StageItem* stageItem = nullptr;  // the stage table's row (tables never change)
  std::string txt_StageName = "txt_StageName";
  std::string txt_Target = "txt_Target";
  std::string txt_Limit = "txt_Limit";
  std::string txt_CarNum = "txt_CarNum";
  std::string txt_TotalNum = "txt_TotalNum";
  std::string btn_StartStage = "btn_StartStage";
  std::string img_ForbiddenIcon = "img_ForbiddenIcon";
  std::string txt_StageCost = "txt_StageCost";
  // Closes the window without starting.
  std::string btn_Close = "btn_Close";

  // Fills the window for stage `id`.
  void SetData(std::int32_t id);

 protected:
  void OnWake() override;

 private:
  // Pays the cost and starts the stage, or offers gold for an advertisement.
  void StartStage();
  void SetForbidden();
};
