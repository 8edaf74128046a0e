// The bot's one finger: it presses, moves and lifts through the same injected
// pointer events a player's touch makes, so the bot plays by the game's own
// input path.
#pragma once

#include <optional>
#include <string>

#include "engine/Application.hpp"
#include "engine/Math.hpp"

namespace engine {
class Node;
}

namespace bot {

class Finger {
 public:
  explicit Finger(engine::Application& app) : app_(app) {}

  void Press(engine::Vec2 screen);
  void MoveTo(engine::Vec2 screen);
  // Lifts the finger where it is.
  void Release();
  // Presses and releases at once.
  void Tap(engine::Vec2 screen);
  // Taps the centre of the first active node of that name below `root`; false
  // when there is none.
  bool Tap(engine::Node* root, const std::string& name);
  // Where the finger was last put down or moved to.
  engine::Vec2 Position() const { return position_; }

 private:
  void Emit(engine::PlatformEvent::Type type, engine::Vec2 screen);

  engine::Application& app_;
  engine::Vec2 position_;
};

}  // namespace bot
