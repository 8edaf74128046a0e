/*
 * Answers ray queries against the registered box colliders and finds the main camera. Colliders
 * and cameras are kept as weak references in the order they were added, and that order settles
 * ties. Both ray queries normalise the ray with Prepare and share the filtered walk in ForEachHit;
 * Raycast keeps the nearest hit, while RaycastAll collects the hits and sorts them by distance.
 */
#include "engine/World.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Camera.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"

namespace engine {

namespace {

// Refuses a direction of zero, infinite or NaN length, which could not be normalised. A direction
// of (0, 0, 5) becomes (0, 0, 1).
bool Prepare(const Ray& in, Ray& out) {
  float length = in.direction.Length();
  if (!(length > 0) || !std::isfinite(length)) return false;
  out = {in.origin, in.direction / length};
  return true;
}

template <class T>
void Forget(std::vector<Weak<T>>& list, const T* target) {
  // Expired references go along with the target, so each removal also tidies the list.
  std::erase_if(list, [target](const Weak<T>& w) { return !w || w.Get() == target; });
}

template <class Visit>
void ForEachHit(const std::vector<Weak<BoxCollider>>& colliders, const Ray& ray, float maxDistance,
                unsigned layerMask, Visit visit) {
  // No game code runs during the walk, so the list cannot change under it.
  for (auto& w : colliders) {
    BoxCollider* c = w.Get();
    if (!c || !c->IsActiveAndEnabled() || c->IsDestroyPending()) continue;
    Node* node = c->GetNode();
    if (!node || !node->ActiveInHierarchy() || node->IsDestroyPending()) continue;
    // The layers must share a bit, so a mask of 0 hits nothing.
    if ((layers::Mask(node->Layer()) & layerMask) == 0) continue;
    float d = 0;
    if (c->Intersect(ray, maxDistance, &d)) visit(RaycastHit{ray.At(d), d, c, node});
  }
}

}  // namespace

bool World::Raycast(const Ray& ray, float maxDistance, unsigned layerMask, RaycastHit* hit) const {
  Ray r;
  if (!Prepare(ray, r)) return false;
  bool found = false;
  RaycastHit best;
  ForEachHit(colliders_, r, maxDistance, layerMask, [&](const RaycastHit& h) {
    // The strict comparison keeps the earlier collider on equal distances, which agrees with the
    // stable sort in RaycastAll.
    if (!found || h.distance < best.distance) best = h;
    found = true;
  });
  if (found && hit) *hit = best;
  return found;
}

std::vector<RaycastHit> World::RaycastAll(const Ray& ray, float maxDistance,
                                          unsigned layerMask) const {
  std::vector<RaycastHit> hits;
  Ray r;
  if (!Prepare(ray, r)) return hits;
  ForEachHit(colliders_, r, maxDistance, layerMask,
             [&](const RaycastHit& h) { hits.push_back(h); });
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return hits;
}

std::size_t World::ColliderCount() const {
  return static_cast<std::size_t>(std::count_if(
      colliders_.begin(), colliders_.end(), [](auto& w) { return w && w->IsActiveAndEnabled(); }));
}

Camera* World::MainCamera() const {
  // The first enabled camera in order of registration wins.
  for (auto& w : cameras_)
    if (Camera* c = w.Get(); c && c->IsActiveAndEnabled()) return c;
  return nullptr;
}

void World::AddCollider(BoxCollider* collider) {
  colliders_.emplace_back(collider);
}

void World::RemoveCollider(const BoxCollider* collider) {
  Forget(colliders_, collider);
}

void World::AddCamera(Camera* camera) {
  cameras_.emplace_back(camera);
}

void World::RemoveCamera(const Camera* camera) {
  Forget(cameras_, camera);
}

}  // namespace engine
