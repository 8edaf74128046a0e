// Where the parcel in the player's hand is drawn: a fixed distance above the
// finger, never under it, and always inside the camera's view.
//
// The camera draws a point of the touch plane and the point of the lift height
// straight along its ray at the same place on the screen; a parcel that keeps
// its place against that lift point follows the finger exactly.
#pragma once

#include "engine/Camera.hpp"
#include "engine/Math.hpp"

class ParveloBlockCotroller;

namespace held_parcel {

// The gap between the finger and the lowest edge of a parcel taken off the
// belt, in world units at the lift height (about a fingertip on a phone).
constexpr float kAboveFinger = 4.5f;

// The point at `height` that the camera draws where it draws `onPlane`.
engine::Vec3 UnderFinger(const engine::Camera& camera, engine::Vec3 onPlane, float height);

// The parcel's cells around its node on the ground plane, each cell counted
// with its whole square.
struct Extent {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};
Extent CellExtent(const ParveloBlockCotroller& parcel);

// Where the node goes for a parcel taken off the belt with the finger at
// `lift` (the lift point under the finger): centred on the finger across,
// its lowest edge kAboveFinger above it.
engine::Vec3 AboveFinger(const Extent& extent, engine::Vec3 lift);

// The node moved the least that keeps the whole parcel inside the camera's
// view at the node's height (centred where the parcel is larger than the view).
engine::Vec3 KeepInView(const engine::Camera& camera, const Extent& extent, engine::Vec3 node);

}  // namespace held_parcel
