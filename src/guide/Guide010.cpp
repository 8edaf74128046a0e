#include "guide/Guide010.hpp"

#include <string>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;

void Guide010::OnEnable() {
  EventCenter::Instance().AddListener(EventKey::ParveloAddNewBlock,
                                      Listener(this, &Guide010::Event_ParveloAddNewBlock));
  EventCenter::Instance().AddListener(EventKey::BlockToInitPos,
                                      Listener(this, &Guide010::Event_BlockToInitPos));
}

void Guide010::OnDisable() {
  EventCenter::Instance().RemoveListener(EventKey::ParveloAddNewBlock,
                                         Listener(this, &Guide010::Event_ParveloAddNewBlock));
  EventCenter::Instance().RemoveListener(EventKey::BlockToInitPos,
                                         Listener(this, &Guide010::Event_BlockToInitPos));
}

void Guide010::OnDestroy() {
  // A guide removed before its end (the player left the stage) gives the stage
  // controller and the input back as it found them.
  if (auto* game = GameCtl::Instance()) game->UnSetLimitPos();
  if (auto* hud = StageUI::Instance()) hud->HoldForGuide(false);
  if (arriving_)
    if (auto* ui = ParveloUICtl::Instance()) ui->HideControlMask();
}

void Guide010::OnUpdate() {
  // The stage can end before the script does (the forbidden parcel loaded as the
  // second parcel wins stage 1; the car sent away loses it): the guide goes with
  // it, and a won stage counts as the guide passed.
  auto* game = GameCtl::Instance();
  if (!game || GetNode()->IsDestroyPending()) return;
  const bool won = game->currentStep == ParveloGameStpe::Win;
  if (!won && game->currentStep != ParveloGameStpe::Lose) return;
  HideAllStep();
  if (won) {
    PlayerDataCtl::Instance().PassGuide(GuideID);
    PassGuide();
  }
  GetNode()->Destroy();
}

bool Guide010::StageDecided() {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return true;
  return game->currentHp <= 0 || game->usedBlockNum >= game->currentStageData->minNum ||
         game->currentStep == ParveloGameStpe::Win || game->currentStep == ParveloGameStpe::Lose;
}

void Guide010::InitGuide() {
  ParveloGuideBase::InitGuide();
  if (auto* game = GameCtl::Instance()) game->isStartLoadBlock = false;
  if (auto* scene = ParveloStageSceneMgr::Instance()) scene->ClearParveloBlockCotrollers();
  if (auto* hud = StageUI::Instance()) {
    hud->ClearStage();
    // A tap on the hint or on SEND CAR would lead away from the lesson.
    hud->HoldForGuide(true);
  }
  CreateGuideBlock();
  HideAllStep();
}

void Guide010::PassGuide() {
  ParveloGuideBase::PassGuide();
}

void Guide010::CreateGuideBlock() {
  CreateBlock(Arrival::FirstBlock);
}
void Guide010::CreateErrorBlock() {
  CreateBlock(Arrival::ErrorBlock);
}
void Guide010::CreateGuideBlock2() {
  CreateBlock(Arrival::SecondBlock);
}

void Guide010::CreateBlock(Arrival kind) {
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  auto* ui = ParveloUICtl::Instance();
  if (!game || !hud || !scene) {
    engine::log::Error("Guide010: the stage scene is not there; no guide parcel");
    return;
  }
  game->loadedBlock += 1;
  if (ui) ui->ShowControlMask();
  arriving_ = true;
  parveloBlock = kind == Arrival::ErrorBlock ? game->CreateErrorBlock(kErrorBlockKey)
                                             : game->CreateNormalBlock(kGuideBlockID);
  ParveloBlockCotroller* parcel = parveloBlock ? parveloBlock->blockController.Get() : nullptr;
  if (!parcel) {
    engine::log::Error("Guide010: block row " + std::to_string(kGuideBlockID) +
                       " could not be created");
    arriving_ = false;
    if (ui) ui->HideControlMask();
    return;
  }
  scene->AddParveloBlockCotroller(parcel);
  engine::Weak<Guide010> self(this);
  hud->CreateBlock(*parveloBlock, hud->startPos, hud->midPos, kArriveSeconds, false,
                   [self, kind](std::int32_t blockId) {
                     if (auto* guide = self.Get()) guide->BlockArrived(kind, blockId);
                   });
}

void Guide010::BlockArrived(Arrival kind, std::int32_t blockId) {
  uiid = blockId;
  arriving_ = false;
  if (auto* ui = ParveloUICtl::Instance()) ui->HideControlMask();
  if (kind == Arrival::FirstBlock)
    ShowCurrentStep();
  else
    ShowNextStep();
}

void Guide010::Event_ParveloAddNewBlock(std::int32_t) {
  const std::int32_t i = currentGuideIndex;
  if (auto* hud = StageUI::Instance()) hud->RemoveBlockItem(uiid);
  if (i == 0) {
    CreateErrorBlock();
  } else if (i == 1) {
    // The forbidden parcel was taken from its icon and loaded instead of being sent
    // away: the heart is lost, and the last step still gets its parcel, unless
    // that load has decided the stage.
    HideCurrentStep();
    if (!StageDecided()) CreateGuideBlock2();
  } else {
    ShowNextStep();
  }
}

void Guide010::Event_BlockToInitPos() {
  if (currentGuideIndex == 0 || currentGuideIndex == 2) ShowCurrentStep();
}
