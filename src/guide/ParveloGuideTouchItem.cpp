/*
 * Passes a step's press and release actions on to its touch area, adding each to the end of the
 * area's list; without an area it logs an error and drops both.
 */
#include "guide/ParveloGuideTouchItem.hpp"

#include "engine/Fields.hpp"
#include "engine/Log.hpp"

void ParveloGuideTouchItem::Fields(engine::FieldVisitor& v) {
  v("touchUI", touchUI);
}

void ParveloGuideTouchItem::AddTouchEvent(std::function<void()> onTouchDown,
                                          std::function<void()> onTouchUp) {
  engine::log::Info("增加了事件");
  ParveloTouchUI* area = touchUI.Get();
  if (!area) {
    engine::log::Error("ParveloGuideTouchItem: step \"" + GetNode()->Name() +
                       "\" has no touchUI area");
    return;
  }
  area->onTouch.push_back(std::move(onTouchDown));
  area->onTouchUp.push_back(std::move(onTouchUp));
}
