// Where the parcel in the player's hand is drawn: a fixed distance above the
// finger, never under it, and always inside the camera's view.
//
// The parcel in the hand is lifted for the drop's rays but drawn where its
// cells would lie on the ground (ParveloBlockCotroller draws it so): what the
// player sees under it is exactly what the straight-down rays find. So it is
// placed against the point of the ground the camera draws where it draws the
// finger, lifted to its height: a parcel that keeps its place against that
// point follows the finger exactly.
#pragma once

#include "engine/Camera.hpp"
#include "engine/Math.hpp"

class ParveloBlockCotroller;

namespace held_parcel {

// The gap between the finger and the lowest edge of a parcel taken off the
// belt, as a share of the view's width: the same on the screen whatever the
// parcel's number of rows and however far the view is zoomed for the car
// (4.5 units of the scene's own view, about a fingertip on a phone).
constexpr float kAboveFinger = 4.5f / 54;

// The point at `height` that the camera draws where it draws `onPlane`.
engine::Vec3 UnderFinger(const engine::Camera& camera, engine::Vec3 onPlane, float height);
// The point at `height` straight above the ground point that the camera draws
// where it draws `onPlane`: the lift point of a parcel drawn at the ground.
engine::Vec3 OverFinger(const engine::Camera& camera, engine::Vec3 onPlane, float height);

// The parcel's cells around its node on the ground plane, each cell counted
// with its whole square.
struct Extent {
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};
Extent CellExtent(const ParveloBlockCotroller& parcel);

// Where the node goes for a parcel taken off the belt with the finger at
// `lift` (the lift point under the finger): centred on the finger across,
// its lowest edge kAboveFinger above it.
engine::Vec3 AboveFinger(const engine::Camera& camera, const Extent& extent, engine::Vec3 lift);

// The node moved the least that keeps the whole parcel, as drawn at the
// ground, inside the camera's view (centred where it is larger than the view).
engine::Vec3 KeepInView(const engine::Camera& camera, const Extent& extent, engine::Vec3 node);

}  // namespace held_parcel
