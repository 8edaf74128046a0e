// Scales or shows/hides every particle effect (components marked
// ParticleEffect) of its node and all descendants at once.
#pragma once

#include <vector>

#include "engine/Component.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"

class ParticleAutoScale : public engine::Component {
 public:
  // The nodes of the effects found when the component woke.
  std::vector<engine::Weak<engine::Node>> particleSystems;

  // Sets each effect node's local scale to (v, v, v).
  void Scale(float v);
  // Activates or deactivates each effect node.
  void IsParticleShow(bool show);

 protected:
  void OnWake() override;
};
