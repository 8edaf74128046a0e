/*
 * Tests rays and points against oriented boxes and offers scene-wide queries. Colliders enter
 * their scene's world when enabled and leave it when disabled, and the Physics functions pass each
 * query on to the world of the current application's scene. Both box tests build the box afresh
 * from the node's transform, so a moved node needs no update call.
 */
#include "engine/Physics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Application.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"
#include "engine/World.hpp"

namespace engine {

namespace {

// The axes are the node's rotated unit vectors, and the half lengths are never negative.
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
  // A mirrored node has a negative scale; without the absolute value its box would contain
  // nothing.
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
  if (Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr)
    scene->GetWorld().AddCollider(this);
}

void BoxCollider::OnDisable() {
  if (Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr)
    scene->GetWorld().RemoveCollider(this);
}

// Distances count in lengths of ray.direction, so they are world units only for a unit direction.
// `distance` may be null and is written only on a hit.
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
    // Dividing by such a small number would give useless bounds. A parallel ray within the slab
    // sets no limit on this axis.
    if (std::fabs(along) < 1e-9f) {
      if (std::fabs(from) > b.half[i]) return false;  // parallel and outside this slab
      continue;
    }
    float t1 = (-b.half[i] - from) / along;
    float t2 = (b.half[i] - from) / along;
    // For a half length of 1 and an origin 10 above, looking down: t1 = 11 and t2 = 9, swapped so
    // that the ray enters at 9 and leaves at 11.
    if (t1 > t2) std::swap(t1, t2);
    enter = std::max(enter, t1);
    exit = std::min(exit, t2);
    // The intervals no longer overlap, so the ray leaves one slab before it enters another and
    // misses the box.
    if (enter > exit) return false;
  }
  // Starting inside (enter < 0 <= exit) or with the box behind: no hit.
  if (enter < 0 || enter > maxDistance) return false;
  if (distance) *distance = enter;
  return true;
}

// The small margin lets points on a face count as inside despite rounding.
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

// The world of the running application's scene, if there is one.
const World* CurrentWorld() {
  return Application::HasCurrent() ? &Application::Current().GetScene().GetWorld() : nullptr;
}

}  // namespace

// Without a current application the queries report no hit, an empty list or a count of zero.
bool Physics::Raycast(const Ray& ray, float maxDistance, unsigned layerMask, RaycastHit* hit) {
  const World* world = CurrentWorld();
  return world && world->Raycast(ray, maxDistance, layerMask, hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, unsigned layerMask) {
  const World* world = CurrentWorld();
  return world ? world->RaycastAll(ray, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

std::size_t Physics::ColliderCount() {
  const World* world = CurrentWorld();
  return world ? world->ColliderCount() : 0;
}

}  // namespace engine
