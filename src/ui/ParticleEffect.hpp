// The engine draws no particles; a component that plays a particle effect
// (sparkles, confetti) carries this marker, so that view helpers such as
// ParticleAutoScale can find the effects of a node tree.
#pragma once

class ParticleEffect {
 public:
  virtual ~ParticleEffect() = default;
};
