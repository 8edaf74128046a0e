// The world camera: it looks straight down (-y) from its node's world position,
// with +z up on the screen and +x to the right, through a perspective of a
// given vertical field of view.
//
// Numbers of the game's view (the scene places the camera's node at y = 200):
// - At the ground (y = 0) the view covers 2 * 200 * tan(13.5 deg) = 96 units
//   in height and 54 in width: a car bed of 6 x 8 cells (2 units apart) with
//   the conveyor below it fits with room to spare.
// - Something at height h is drawn larger by H / (H - h): a parcel lifted 5
//   units by 200 / 195, about 2.6 %.
// - A touch plane at height p = 100 gives H / (H - p) = 2: a finger moving by
//   d on that plane moves a point of the ground drawn under it by 2 d (the
//   game draws the parcel in the hand at the ground, straight below its lift).
//
// The world is drawn into a 9:16 viewport centred on the game area: on a game
// area taller than 9:16 it is the full width and 16/9 of it tall, centred
// vertically; on a wider one the full height, centred horizontally.
#pragma once

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Physics.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

class Application;

class Camera : public Component {
 public:
  static constexpr float kDefaultHeight = 200;
  static constexpr float kDefaultFieldOfView = 27;  // degrees, vertical
  static constexpr float kAspect = 9.0f / 16.0f;    // width / height of the view

  // How ScreenPointToRay reads a screen point on a game area that is not 9:16.
  enum class RayFrame {
    // Pixels are counted as if the viewport's bottom-left corner were the
    // screen's: the point lands where it is drawn once the caller has taken
    // away the viewport's offset (the game's pick-up shift on tall screens).
    // On a 9:16 game area all frames agree.
    ViewportAtOrigin = 0,
    // The point is normalised against the whole screen, i.e. the view is
    // stretched over the screen.
    WholeScreen = 1,
    // The point is read inside the viewport where it is drawn (no correction
    // needed by the caller).
    Viewport = 2,
  };

  float fieldOfView = kDefaultFieldOfView;
  float nearClip = 0.3f;  // distances below the camera drawn
  float farClip = 1000;
  RayFrame rayFrame = RayFrame::ViewportAtOrigin;

  // Fields: "fieldOfView", "near", "far", "rayFrame" (0, 1, 2 as above).
  void Fields(FieldVisitor& v) override;

  // The main camera of the running application's scene: the first camera
  // enabled (in the order they were enabled) that is still active and enabled;
  // null when there is none.
  static Camera* Main();

  // The 9:16 viewport on a game area of the given size, in screen pixels.
  static Rect ViewportFor(Vec2 screen);
  // The viewport on the current game area.
  Rect Viewport() const;

  Vec3 Eye() const;
  // A ray from the camera's position through a screen point (pixels, origin
  // bottom-left), read as `rayFrame` says. The direction has unit length.
  Ray ScreenPointToRay(Vec2 screen) const;
  Ray ScreenPointToRay(Vec2 screen, Vec2 screenSize) const;
  // Where a world point is drawn: x, y in screen pixels inside the viewport,
  // z the depth below the camera (not in front of it when <= 0).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  // World units seen across the view at a height (width, height).
  Vec2 ViewSizeAt(float height) const;
  // Screen pixels per world unit for something at a height.
  float PixelsPerUnitAt(float height, Vec2 screenSize) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Registers the world components (Camera, SpriteRenderer, BoxCollider,
// Animator) with the component registry, so templates can name them.
void RegisterWorldComponents();
// Puts the world's frame systems (drawing, tweens, animators) on an
// application. Optional: each is also added the first time it is needed.
void InstallWorld(Application& app);

}  // namespace engine
