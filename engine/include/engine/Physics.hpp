// Box colliders and ray casts against them.
//
//   engine::RaycastHit hit;
//   if (engine::Physics::Raycast(camera->ScreenPointToRay(p), 1000,
//                                engine::layers::MaskOf({"Ground"}), &hit))
//     Pick(hit.node);
//
// A collider is found by ray casts while it is enabled and its node is active
// in the hierarchy; its layer is its node's layer at the time of the cast.
#pragma once

#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace engine {

class Node;

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length when made by a camera
  Vec3 At(float distance) const { return origin + direction * distance; }
};

// An oriented box: `center` and `size` in the node's local units, turned and
// scaled with the node. A size of 0 along an axis makes a flat plate (a touch plane).
class BoxCollider : public Component {
 public:
  Vec3 center;
  Vec3 size{1, 1, 1};

  void Fields(FieldVisitor& v) override;

  // Distance along the ray to where it enters the box, if it does within
  // maxDistance. A ray that starts inside the box does not hit it. The ray's
  // direction need not be of unit length; the distance is then in its units.
  bool Intersect(const Ray& ray, float maxDistance, float* distance) const;
  // Whether a world point lies inside the box (or on its surface).
  bool Contains(Vec3 world) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

struct RaycastHit {
  Vec3 point;
  float distance = 0;
  BoxCollider* collider = nullptr;
  Node* node = nullptr;
};

// Ray casts against the world of the running application's scene (see World);
// with no application running they find nothing.
class Physics {
 public:
  // The nearest hit within maxDistance on the layers of layerMask. With a
  // null `hit` it only answers whether there is one.
  static bool Raycast(const Ray& ray, float maxDistance, unsigned layerMask,
                      RaycastHit* hit = nullptr);
  // Every hit within maxDistance on the layers of layerMask, nearest first
  // (equal distances in the order the colliders were enabled).
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, unsigned layerMask);
  // Colliders ray casts can find now.
  static std::size_t ColliderCount();
};

}  // namespace engine
