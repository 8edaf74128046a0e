/*
 * Passes presses on this area, and the global TouchUp event, on to the callbacks in onTouch and
 * onTouchUp. The event subscription lasts from OnWake to OnDestroy.
 */
#include "stage/ParveloTouchUI.hpp"

#include "engine/Log.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;

void ParveloTouchUI::OnWake() {
  engine::log::Info("增加了");
  EventCenter::Instance().AddListener(EventKey::TouchUp,
                                      Listener(this, &ParveloTouchUI::Event_TouchUp));
}

void ParveloTouchUI::OnDestroy() {
  engine::log::Info("移除了");
  EventCenter::Instance().RemoveListener(EventKey::TouchUp,
                                         Listener(this, &ParveloTouchUI::Event_TouchUp));
}

void ParveloTouchUI::OnPointerDown(const engine::PointerEvent&) {
  engine::log::Info("原始点击了");
  // A callback may add or remove entries while it runs; looping over a copy keeps the iteration
  // valid.
  auto callbacks = onTouch;
  for (auto& callback : callbacks)
    if (callback) callback();
}

void ParveloTouchUI::Event_TouchUp() {
  engine::log::Info("原始抬起了");
  auto callbacks = onTouchUp;
  for (auto& callback : callbacks)
    if (callback) callback();
}
