/*
 * Loads the tutorial of stage 1 when the start event arrives and watches it from then on. The
 * event handler decides whether a guide is due, LoadGuide replaces the running one, and OnUpdate
 * removes a guide whose stage screen is gone. The three share only currentGuide, a weak reference
 * that is checked before each use, since a guide may also remove its own node.
 */
#include "guide/GuideMgr.hpp"

#include <string>

#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;

namespace {
constexpr std::int32_t kGuideStageID = 1;
constexpr std::int32_t kStageOneGuideID = 0;
}  // namespace

void GuideMgr::Fields(engine::FieldVisitor& v) {
  v("Guide0Path", Guide0Path);
}

void GuideMgr::OnEnable() {
  EventCenter::Instance().AddListener(EventKey::StartStage,
                                      Listener(this, &GuideMgr::Event_StartStage));
}

void GuideMgr::OnDisable() {
  EventCenter::Instance().RemoveListener(EventKey::StartStage,
                                         Listener(this, &GuideMgr::Event_StartStage));
}

void GuideMgr::OnUpdate() {
  ParveloGuideBase* guide = currentGuide.Get();
  if (!guide) return;
  auto* hud = StageUI::Instance();
  // A missing stage screen counts like an inactive one: in both cases the guide goes.
  if (hud && hud->GetNode()->ActiveInHierarchy()) return;
  engine::log::Info("GuideMgr: the stage was left during guide " + std::to_string(guide->GuideID));
  guide->GetNode()->Destroy();
  currentGuide = nullptr;
}

void GuideMgr::Event_StartStage() {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData || game->currentStageData->id != kGuideStageID) return;
  if (PlayerDataCtl::Instance().IsPassGuide(kStageOneGuideID)) return;
  // A stage led by its tutorial is not kept to be played on: a start after the game was
  // closed begins the tutorial again.
  game->resume.Drop();
  // With false no step is shown from here; the guide is only loaded and remembered.
  LoadGuide(Guide0Path, false);
}

void GuideMgr::LoadGuide(const std::string& guidPrefabPath, bool isShowOnLoad) {
  auto* ui = ParveloUICtl::Instance();
  engine::Node* container = ui ? ui->GuideContainer.Get() : nullptr;
  // A guide still running from an earlier start of the stage gives way.
  if (ParveloGuideBase* old = currentGuide.Get()) old->GetNode()->Destroy();
  // Cleared before the checks below, so a failed load leaves no reference to the old guide.
  currentGuide = nullptr;
  if (!container) {
    engine::log::Error("GuideMgr: no guide container to load \"" + guidPrefabPath + "\" into");
    return;
  }
  engine::Node* node =
      net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(guidPrefabPath, container);
  ParveloGuideBase* guide = node ? node->GetComponent<ParveloGuideBase>() : nullptr;
  if (!guide) {
    engine::log::Error("GuideMgr: \"" + guidPrefabPath + "\" is not a guide template");
    // The prefab was already placed in the container, so a node without a guide component has to
    // be taken out again.
    if (node) node->Destroy();
    return;
  }
  currentGuide = guide;
  if (isShowOnLoad) guide->ShowCurrentStep();
}
