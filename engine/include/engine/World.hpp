// What a scene's world holds for queries: the colliders ray casts can find and
// the cameras, each in the order they were enabled. Every scene owns one, so two
// applications in one process never see each other's colliders or cameras.
//
//   engine::World& world = app.GetScene().GetWorld();
//   engine::RaycastHit hit;
//   if (world.Raycast(world.MainCamera()->ScreenPointToRay(p), 1000, mask, &hit)) ...
//
// Colliders and cameras join the world of their node's scene when they are
// enabled and leave it when they are disabled; nothing else adds to it.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/Object.hpp"
#include "engine/Physics.hpp"

namespace engine {

class Camera;

class World {
 public:
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The nearest hit within maxDistance on the layers of layerMask. With a
  // null `hit` it only answers whether there is one.
  bool Raycast(const Ray& ray, float maxDistance, unsigned layerMask,
               RaycastHit* hit = nullptr) const;
  // Every hit within maxDistance on the layers of layerMask, nearest first
  // (equal distances in the order the colliders were enabled).
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, unsigned layerMask) const;
  // Colliders ray casts can find now.
  std::size_t ColliderCount() const;

  // The first camera enabled that is still active and enabled; null when none.
  Camera* MainCamera() const;

  // Called by the components themselves.
  void AddCollider(BoxCollider* collider);
  void RemoveCollider(const BoxCollider* collider);
  void AddCamera(Camera* camera);
  void RemoveCamera(const Camera* camera);

 private:
  std::vector<Weak<BoxCollider>> colliders_;
  std::vector<Weak<Camera>> cameras_;
};

}  // namespace engine
