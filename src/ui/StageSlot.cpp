#include "ui/StageSlot.hpp"

#include "data/StringTools.hpp"
#include "engine/Node.hpp"
#include "framework/AudioMgr.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "ui/ParveloUICtl.hpp"

using engine::Image;
using engine::Node;

void StageSlot::SetSlotData(std::int32_t id) {
  stageID = id;
  FindUIBeforeWake();  // filled under a chapter panel that is not switched on yet
  SetText(txt_StageID, std::to_string(id));
  SetText("txt_LockID", std::to_string(id));  // a locked stage still shows its number
  auto& progress = PlayerDataCtl::Instance();
  std::int32_t stars = progress.GetStageStar(id);
  if (stars >= 0) {
    currentType = StageSlotType::Pass;
    ShowUI<Node>(txt_StageID);
    ShowUI<Node>(con_Pass);
    HideUI<Node>(con_Now);
    HideUI<Node>(con_Lock);
    ShowHearts(true, stars);
  } else if (id == progress.GetNextStageID()) {
    currentType = StageSlotType::Now;
    ShowUI<Node>(txt_StageID);
    ShowUI<Node>(con_Now);
    HideUI<Node>(con_Pass);
    HideUI<Node>(con_Lock);
    ShowHearts(true, 0);
  } else {
    currentType = StageSlotType::Lock;
    // The lock covers the big number (its own shows in it): not drawn, so not rasterised.
    HideUI<Node>(txt_StageID);
    ShowUI<Node>(con_Lock);
    HideUI<Node>(con_Now);
    HideUI<Node>(con_Pass);
    ShowHearts(false, 0);
  }
}

void StageSlot::ShowHearts(bool frames, std::int32_t filled) {
  for (int i = 1; i <= 3; ++i) {
    std::string n = std::to_string(i);
    if (!frames) {
      HideUI<Node>("con_Heart" + n);
      continue;
    }
    ShowUI<Node>("con_Heart" + n);
    if (i <= filled)
      ShowUI<Image>("img_IconHP" + n);
    else
      HideUI<Image>("img_IconHP" + n);
  }
}

void StageSlot::OnStart() {
  if (auto* button = GetNode()->GetComponent<engine::Button>())
    button->OnClick().AddListener(engine::ListenerId{this, "StageSlot"}, [this] { OnPressed(); });
}

void StageSlot::OnPressed() {
  if (currentType == StageSlotType::Lock) {
    // Says what opens it: the stage before it.
    if (auto ui = ParveloUICtl::Instance())
      ui->ShowTips(StringTools::Instance().Format(
          text_key::kLockedStage, {std::to_string(stageID - 1), std::to_string(stageID)}));
    return;
  }
  net::quillfen::AudioMgr::Instance().PlaySE(net::quillfen::SE::SE_UI_Button);
  if (auto ui = ParveloUICtl::Instance()) ui->ShowStageWindow(stageID);
}
