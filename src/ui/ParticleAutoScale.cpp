/*
 * Gathers the nodes of the marked effects once, on waking, and later sets the scale or active
 * state of those still alive; effects added afterwards are left out until OnWake runs again.
 */
#include "ui/ParticleAutoScale.hpp"

#include "ui/ParticleEffect.hpp"

void ParticleAutoScale::OnWake() {
  particleSystems.clear();
  for (auto* effect : GetNode()->GetComponentsInChildren<ParticleEffect>(true))
    if (auto* component = dynamic_cast<engine::Component*>(effect))
      particleSystems.emplace_back(component->GetNode());
}

void ParticleAutoScale::Scale(float v) {
  for (auto& system : particleSystems)
    if (auto* node = system.Get()) node->LocalScale({v, v, v});
}

void ParticleAutoScale::IsParticleShow(bool show) {
  for (auto& system : particleSystems)
    if (auto* node = system.Get()) node->SetActive(show);
}
