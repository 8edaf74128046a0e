// A tutorial step that reacts to a press on its touch area, and to the release
// of the dragged parcel afterwards.
#pragma once

#include <functional>

#include "engine/Object.hpp"
#include "guide/ParveloGuideItemBase.hpp"
#include "stage/ParveloTouchUI.hpp"

class ParveloGuideTouchItem : public ParveloGuideItemBase {
 public:
  engine::Weak<ParveloTouchUI> touchUI;

  void Fields(engine::FieldVisitor& v) override;

 protected:
  // Adds the two actions to the touch area; actions added before stay.
  void AddTouchEvent(std::function<void()> onTouchDown, std::function<void()> onTouchUp);
};
