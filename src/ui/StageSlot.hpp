// One stage button of the stage map: passed (with the hearts left at its latest win),
// the stage to play next, or locked.
#pragma once

#include <cstdint>
#include <string>

#include "framework/UIBase.hpp"

enum class StageSlotType : std::int32_t { Pass = 0, Now = 1, Lock = 2 };

class StageSlot : public net::quillfen::UIBase {
 public:
  std::int32_t stageID = 0;
  std::string txt_StageID = "txt_StageID";
  std::string con_Lock = "con_Lock";
  std::string con_Pass = "con_Pass";
  std::string con_Now = "con_Now";
  StageSlotType currentType = StageSlotType::Lock;

  // Shows the stage's state from the player's results.
  void SetSlotData(std::int32_t id);
  void ReflashSlotData() { SetSlotData(stageID); }

 protected:
  void OnStart() override;

 private:
  // Heart frames ("con_Heart1".."3") and how many of their hearts ("img_IconHP1".."3")
  // are filled; frames hidden when `frames` is false.
  void ShowHearts(bool frames, std::int32_t filled);
  void OnPressed();
};
