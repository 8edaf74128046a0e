/*
 * Switches a tip window between its three layouts by showing and hiding named children. Each way
 * of showing a tip calls ChangeType first, which sets all four layout parts so that nothing of an
 * earlier layout stays visible, and then fills in the text or sprite.
 */
#include "ui/ParveloTips.hpp"

#include "data/GameItemTools.hpp"
#include "data/SpriteTools.hpp"
#include "engine/Node.hpp"
#include "engine/Widgets.hpp"

using engine::Image;
using engine::Node;
using engine::Text;

void ParveloTips::ChangeType(ParveloTipsType type) {
  switch (type) {
    case ParveloTipsType::IconMode:
      HideUI<Node>(con_CenterImage);
      HideUI<Text>(txt_TxtMode);
      ShowUI<Text>(txt_IconMode);
      ShowUI<Image>(img_TipsIcon);
      break;
    case ParveloTipsType::Msg:
      HideUI<Node>(con_CenterImage);
      ShowUI<Text>(txt_TxtMode);
      HideUI<Text>(txt_IconMode);
      HideUI<Image>(img_TipsIcon);
      break;
    // Only the container is switched here: txt_CenterImage and img_CenterImage are never toggled
    // themselves, so they have to sit below it.
    case ParveloTipsType::CenterImage:
      ShowUI<Node>(con_CenterImage);
      HideUI<Text>(txt_TxtMode);
      HideUI<Text>(txt_IconMode);
      HideUI<Image>(img_TipsIcon);
      break;
    default:
      break;
  }
}

void ParveloTips::ShowItemIconTips(std::int32_t itemID) {
  ChangeType(ParveloTipsType::IconMode);
  // The item's prefab path doubles as the resource path of its sprite. No text is written to
  // txt_IconMode, which keeps what it had.
  std::string path = GameItemTools::Instance().GetPrefabPathByID(itemID);
  ChangeImageSprite(img_TipsIcon, SpriteTools::Instance().GetSpriteByResourcePath(path, false));
}

void ParveloTips::ShowNoGoldTips() {
  ShowItemIconTips(GameItemTools::GoldID);
}

void ParveloTips::ShowNoDiamondTips() {
  ShowItemIconTips(GameItemTools::DiamondID);
}

void ParveloTips::ShowMessageTips(const std::string& msg) {
  ChangeType(ParveloTipsType::Msg);
  SetText(txt_TxtMode, msg);
}

void ParveloTips::ShowCenterImageTips(const std::string& msg,
                                      std::shared_ptr<engine::Sprite> imgSp) {
  ChangeType(ParveloTipsType::CenterImage);
  SetText(txt_CenterImage, msg);
  ChangeImageSprite(img_CenterImage, std::move(imgSp));
}
