// The frame system that draws the world's sprites through the main camera,
// and how the world's systems get onto an application.
#pragma once

#include <string>

#include "engine/Application.hpp"

namespace engine::world {

class WorldDrawSystem final : public FrameSystem {
 public:
  void Draw(Renderer& renderer, DrawPhase phase) override;
  // Sprites drawn in the last frame.
  std::size_t LastCount() const { return lastCount_; }

 private:
  std::size_t lastCount_ = 0;
};

// Add a system to the application (the current one) unless it is there already.
void EnsureWorldDrawSystem();
void EnsureTweenSystem(Application& app);
void EnsureAnimatorSystem(Application& app);

// "Parent/Child/Node", for messages.
std::string NodePath(const Node* node);

}  // namespace engine::world
