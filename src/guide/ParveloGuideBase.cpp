/*
 * Turns the template's step nodes into a list of steps on waking and walks through it by
 * currentGuideIndex. ShowNextStep drives the sequence: it passes the current step and either shows
 * the next or records the guide and destroys its node.
 */
#include "guide/ParveloGuideBase.hpp"

#include <string>

#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "progress/PlayerDataCtl.hpp"

void ParveloGuideBase::Fields(engine::FieldVisitor& v) {
  v("GuideID", GuideID);
  v("parveloGuideItems", stepNodes_);
}

void ParveloGuideBase::OnWake() {
  if (parveloGuideItems.empty()) {
    for (auto& weak : stepNodes_) {
      engine::Node* node = weak.Get();
      auto* step = node ? node->GetComponent<ParveloGuideItemBase>() : nullptr;
      if (!step)
        engine::log::Error("ParveloGuideBase: guide " + std::to_string(GuideID) + ": step node " +
                           (node ? "\"" + node->Name() + "\"" : "(missing)") +
                           " has no guide step");
      // Added even when null, so that positions match the template's list.
      parveloGuideItems.emplace_back(step);
    }
  }
  InitGuide();
}

void ParveloGuideBase::InitGuide() {
  currentGuideIndex = 0;
  for (auto& weak : parveloGuideItems)
    if (auto* step = weak.Get()) step->guideBase = this;
}

ParveloGuideItemBase* ParveloGuideBase::CurrentStep() const {
  if (currentGuideIndex < 0 ||
      currentGuideIndex >= static_cast<std::int32_t>(parveloGuideItems.size()))
    return nullptr;
  return parveloGuideItems[static_cast<std::size_t>(currentGuideIndex)].Get();
}

void ParveloGuideBase::ShowCurrentStep() {
  ParveloGuideItemBase* step = CurrentStep();
  if (!step) return;
  // Hiding the whole list first leaves one step active, whichever was shown before.
  HideAllStep();
  step->GetNode()->SetActive(true);
  step->OnShow();
}

void ParveloGuideBase::HideAllStep() {
  for (auto& weak : parveloGuideItems)
    if (auto* step = weak.Get()) step->GetNode()->SetActive(false);
}

void ParveloGuideBase::HideCurrentStep() {
  if (ParveloGuideItemBase* step = CurrentStep()) step->GetNode()->SetActive(false);
}

void ParveloGuideBase::ShowNextStep() {
  ParveloGuideItemBase* step = CurrentStep();
  if (!step) return;
  // Runs before the index moves, so CurrentStep() still gives the step being passed.
  step->OnPass();
  currentGuideIndex += 1;
  if (CurrentStep()) {
    ShowCurrentStep();
    return;
  }
  // Recorded before the PassGuide hook, so an override already finds the guide passed; the node
  // goes last, after the hook has used it.
  PlayerDataCtl::Instance().PassGuide(GuideID);
  PassGuide();
  GetNode()->Destroy();
}
