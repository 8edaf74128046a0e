// A tip window with three layouts: an icon with a text, a plain message, or a
// picture in the middle with a text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/Resources.hpp"
#include "framework/UIBase.hpp"

enum class ParveloTipsType : std::int32_t { IconMode = 0, Msg = 1, CenterImage = 2 };

class ParveloTips : public net::quillfen::UIBase {
 public:
  std::string txt_IconMode = "txt_IconMode";
  std::string img_TipsIcon = "img_TipsIcon";
  std::string txt_TxtMode = "txt_TxtMode";
  std::string con_CenterImage = "con_CenterImage";
  std::string txt_CenterImage = "txt_CenterImage";
  std::string img_CenterImage = "img_CenterImage";

  void ShowNoDiamondTips();
  void ShowNoGoldTips();
  void ShowMessageTips(const std::string& msg);
  void ShowCenterImageTips(const std::string& msg, std::shared_ptr<engine::Sprite> imgSp);

 private:
  friend class ParveloUICtl;
  void ChangeType(ParveloTipsType type);
  void ShowItemIconTips(std::int32_t itemID);
};
