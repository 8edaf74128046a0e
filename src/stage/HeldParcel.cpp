/*
 * Places a held parcel from a finger point and the camera: rays from the eye fix a point at a
 * chosen height, and the parcel's cell extent, measured relative to its node, then sets it beyond
 * the finger and bounds it within the view. Nothing is stored between calls.
 */
#include "stage/HeldParcel.hpp"

#include <algorithm>
#include <limits>

#include "engine/Node.hpp"
#include "stage/ParveloBlockCotroller.hpp"

namespace held_parcel {

engine::Vec3 UnderFinger(const engine::Camera& camera, engine::Vec3 onPlane, float height) {
  engine::Vec3 eye = camera.Eye();
  float depth = eye.y - onPlane.y;
  // An eye level with or below the plane gives no usable ray, so x and z pass through undivided.
  if (depth <= 1e-4f) return {onPlane.x, height, onPlane.z};
  // Similar triangles: eye height 10, plane 0 and height 5 give k = 0.5, halfway along the ray.
  float k = (eye.y - height) / depth;
  return {eye.x + (onPlane.x - eye.x) * k, height, eye.z + (onPlane.z - eye.z) * k};
}

engine::Vec3 OverFinger(const engine::Camera& camera, engine::Vec3 onPlane, float height) {
  engine::Vec3 ground = UnderFinger(camera, onPlane, 0);
  return {ground.x, height, ground.z};
}

Extent CellExtent(const ParveloBlockCotroller& parcel) {
  const engine::Vec3 node = parcel.GetNode()->Position();
  constexpr float kHalf = ParveloBlockCotroller::kCellPitch / 2;
  Extent e{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
           std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
  bool any = false;
  for (const engine::Vec3& cell : parcel.GetBlockPose()) {
    e.minX = std::min(e.minX, cell.x - node.x - kHalf);
    e.maxX = std::max(e.maxX, cell.x - node.x + kHalf);
    e.minZ = std::min(e.minZ, cell.z - node.z - kHalf);
    e.maxZ = std::max(e.maxZ, cell.z - node.z + kHalf);
    any = true;
  }
  // A parcel without cells counts as one cell centred on its node.
  return any ? e : Extent{-kHalf, kHalf, -kHalf, kHalf};
}

engine::Vec3 AboveFinger(const engine::Camera& camera, const Extent& extent, engine::Vec3 lift) {
  const float gap = kAboveFinger * camera.ViewSizeAt(0).x;
  // Cancelling minZ puts the parcel's low-z edge, not its node, exactly gap past the lift point.
  return {lift.x - (extent.minX + extent.maxX) / 2, lift.y, lift.z + gap - extent.minZ};
}

namespace {
float Keep(float at, float low, float high, float viewLow, float viewHigh) {
  // The parcel spans [at + low, at + high]; the view [viewLow, viewHigh].
  if (high - low >= viewHigh - viewLow) return (viewLow + viewHigh) / 2 - (low + high) / 2;
  // The check above keeps the clamp bounds ordered: extent -1..2 in view -5..5 limits at to -4..3.
  return std::clamp(at, viewLow - low, viewHigh - high);
}
}  // namespace

engine::Vec3 KeepInView(const engine::Camera& camera, const Extent& extent, engine::Vec3 node) {
  engine::Vec2 view = camera.ViewSizeAt(0);
  engine::Vec3 eye = camera.Eye();
  node.x = Keep(node.x, extent.minX, extent.maxX, eye.x - view.x / 2, eye.x + view.x / 2);
  node.z = Keep(node.z, extent.minZ, extent.maxZ, eye.z - view.y / 2, eye.z + view.y / 2);
  return node;
}

}  // namespace held_parcel
