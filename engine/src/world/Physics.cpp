#include "engine/Physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"

namespace engine {

namespace {

// Colliders in the order they were enabled.
std::vector<Weak<BoxCollider>>& LiveColliders() {
  static std::vector<Weak<BoxCollider>> list;
  return list;
}

struct WorldBox {
  Vec3 center;
  Vec3 axis[3];
  float half[3];
};

WorldBox ToWorld(const Node& node, Vec3 center, Vec3 size) {
  WorldBox b;
  b.center = node.TransformPoint(center);
  Quat r = node.Rotation();
  b.axis[0] = r.Rotate({1, 0, 0});
  b.axis[1] = r.Rotate({0, 1, 0});
  b.axis[2] = r.Rotate({0, 0, 1});
  Vec3 s = size.Scaled(node.LossyScale());
  b.half[0] = std::fabs(s.x) * 0.5f;
  b.half[1] = std::fabs(s.y) * 0.5f;
  b.half[2] = std::fabs(s.z) * 0.5f;
  return b;
}

}  // namespace

void BoxCollider::Fields(FieldVisitor& v) {
  v("center", center);
  v("size", size);
}

void BoxCollider::OnEnable() {
  LiveColliders().emplace_back(this);
}

void BoxCollider::OnDisable() {
  auto& list = LiveColliders();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Weak<BoxCollider>& w) { return !w || w.Get() == this; }),
             list.end());
}

bool BoxCollider::Intersect(const Ray& ray, float maxDistance, float* distance) const {
  const Node* node = GetNode();
  if (!node) return false;
  WorldBox b = ToWorld(*node, center, size);
  Vec3 rel = ray.origin - b.center;
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  // Slab test in the box's own frame: each axis bounds the ray to an interval.
  for (int i = 0; i < 3; ++i) {
    float from = b.axis[i].Dot(rel);
    float along = b.axis[i].Dot(ray.direction);
    if (std::fabs(along) < 1e-9f) {
      if (std::fabs(from) > b.half[i]) return false;  // parallel and outside this slab
      continue;
    }
    float t1 = (-b.half[i] - from) / along;
    float t2 = (b.half[i] - from) / along;
    if (t1 > t2) std::swap(t1, t2);
    enter = std::max(enter, t1);
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  // Starting inside (enter < 0 <= exit) or with the box behind: no hit.
  if (enter < 0 || enter > maxDistance) return false;
  if (distance) *distance = enter;
  return true;
}

bool BoxCollider::Contains(Vec3 world) const {
  const Node* node = GetNode();
  if (!node) return false;
  WorldBox b = ToWorld(*node, center, size);
  Vec3 rel = world - b.center;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(b.axis[i].Dot(rel)) > b.half[i] + 1e-5f) return false;
  return true;
}

namespace {

bool Prepare(const Ray& in, Ray& out) {
  float length = in.direction.Length();
  if (!(length > 0) || !std::isfinite(length)) return false;
  out = {in.origin, in.direction / length};
  return true;
}

template <class Visit>
void ForEachHit(const Ray& ray, float maxDistance, unsigned layerMask, Visit visit) {
  // No game code runs during the walk, so the list cannot change under it.
  for (auto& w : LiveColliders()) {
    BoxCollider* c = w.Get();
    if (!c || !c->IsActiveAndEnabled() || c->IsDestroyPending()) continue;
    Node* node = c->GetNode();
    if (!node || !node->ActiveInHierarchy() || node->IsDestroyPending()) continue;
    if ((layers::Mask(node->Layer()) & layerMask) == 0) continue;
    float d = 0;
    if (c->Intersect(ray, maxDistance, &d)) visit(RaycastHit{ray.At(d), d, c, node});
  }
}

}  // namespace

bool Physics::Raycast(const Ray& ray, float maxDistance, unsigned layerMask, RaycastHit* hit) {
  Ray r;
  if (!Prepare(ray, r)) return false;
  bool found = false;
  RaycastHit best;
  ForEachHit(r, maxDistance, layerMask, [&](const RaycastHit& h) {
    if (!found || h.distance < best.distance) best = h;
    found = true;
  });
  if (found && hit) *hit = best;
  return found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, unsigned layerMask) {
  std::vector<RaycastHit> hits;
  Ray r;
  if (!Prepare(ray, r)) return hits;
  ForEachHit(r, maxDistance, layerMask, [&](const RaycastHit& h) { hits.push_back(h); });
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return hits;
}

std::size_t Physics::ColliderCount() {
  std::size_t n = 0;
  for (auto& w : LiveColliders())
    if (w && w->IsActiveAndEnabled()) ++n;
  return n;
}

}  // namespace engine
