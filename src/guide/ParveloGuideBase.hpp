// The base of every tutorial: an ordered list of steps shown one at a time.
// After the last step the guide is recorded as passed in the player's progress
// (so it never runs again) and its node is removed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "guide/ParveloGuideItemBase.hpp"

class ParveloGuideBase : public engine::Component {
 public:
  std::int32_t GuideID = 0;
  // The steps, in the order they are shown (template field: paths of the step nodes).
  std::vector<engine::Weak<ParveloGuideItemBase>> parveloGuideItems;
  std::int32_t currentGuideIndex = 0;

  // Step index 0; every step learns its guide. Runs when the guide wakes.
  virtual void InitGuide();
  // Runs after the last step, once the guide has been recorded as passed.
  virtual void PassGuide() {}

  // Passes the current step and shows the next one; after the last step the guide
  // is recorded as passed and removed.
  void ShowNextStep();
  // Shows the current step only.
  void ShowCurrentStep();
  void HideAllStep();
  void HideCurrentStep();

  // The current step, or null once the index has run past the last step.
  ParveloGuideItemBase* CurrentStep() const;

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;

 private:
  std::vector<engine::Weak<engine::Node>> stepNodes_;  // as the template lists them
};
