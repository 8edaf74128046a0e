// A tutorial step that waits for a press on its button.
#pragma once

#include "engine/Object.hpp"
#include "engine/Widgets.hpp"
#include "guide/ParveloGuideItemBase.hpp"

class ParveloGuideClickItem : public ParveloGuideItemBase {
 public:
  engine::Weak<engine::Button> btnTrigger;

  // The button was pressed: plays the button sound. Overrides call this first.
  virtual void BtnClick();

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
};
