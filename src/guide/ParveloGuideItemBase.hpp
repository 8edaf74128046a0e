// One step of a tutorial: a node of the guide's template that shows a hint (a
// hand, a highlight, a touch area or a button) and reacts to the player. The
// owning guide shows and hides the step's node and calls its hooks.
#pragma once

#include "engine/Component.hpp"
#include "engine/Object.hpp"

class ParveloGuideBase;

class ParveloGuideItemBase : public engine::Component {
 public:
  // The owning guide, set by the guide when it starts.
  engine::Weak<ParveloGuideBase> guideBase;

  // The step has just been shown.
  virtual void OnShow() {}
  // The guide moves on past this step.
  virtual void OnPass() {}
};
