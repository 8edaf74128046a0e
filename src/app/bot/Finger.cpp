/*
 * Turns presses, moves and lifts into pointer events injected into the application, all under one
 * pointer id. Each press or move stores its position, and a lift is sent at that stored position.
 */
#include "app/bot/Finger.hpp"

#include "engine/Canvas.hpp"
#include "engine/Node.hpp"

namespace bot {

namespace {
constexpr int kPointer = 0;
}

void Finger::Emit(engine::PlatformEvent::Type type, engine::Vec2 screen) {
  engine::PlatformEvent e;
  e.type = type;
  e.pointer = kPointer;
  e.position = screen;
  app_.InjectEvent(e);
}

void Finger::Press(engine::Vec2 screen) {
  Emit(engine::PlatformEvent::Type::PointerDown, screen);
  position_ = screen;
}

void Finger::MoveTo(engine::Vec2 screen) {
  Emit(engine::PlatformEvent::Type::PointerMove, screen);
  position_ = screen;
}

void Finger::Release() {
  Emit(engine::PlatformEvent::Type::PointerUp, position_);
}

void Finger::Tap(engine::Vec2 screen) {
  Press(screen);
  Release();
}

bool Finger::Tap(engine::Node* root, const std::string& name) {
  engine::Node* node = root ? root->FindDeep(name, true) : nullptr;
  // A null root, a missing or inactive node and a node without a screen centre all return false
  // before any event is sent.
  if (!node || !node->ActiveInHierarchy()) return false;
  auto at = engine::ScreenCenterOf(node);
  if (!at) return false;
  Tap(*at);
  return true;
}

}  // namespace bot
