/*
 * Maps between screen points and the world for a camera that looks straight down the y axis:
 * screen x follows world x and screen y follows world z. The picture is kept at a fixed aspect
 * inside the screen, and ViewportFor supplies that rectangle to the other calculations. Cameras
 * join their scene's world when enabled and leave it when disabled. The file's end installs the
 * world systems and registers the components.
 */
#include "engine/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "WorldDraw.hpp"
#include "engine/Animator.hpp"
#include "engine/Application.hpp"
#include "engine/ComponentRegistry.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"
#include "engine/SpriteRenderer.hpp"
#include "engine/World.hpp"

namespace engine {

namespace {

float HalfTan(float fovDegrees) {
  // The limits keep the tangent positive and finite, so callers can divide by it. A field of view
  // of 90 degrees gives 1.
  float f = Clamp(fovDegrees, 0.01f, 179.0f);
  return std::tan(f * 0.5f * std::numbers::pi_v<float> / 180.0f);
}

Vec2 CurrentScreen() {
  ScreenSize s = Application::Current().GetPlatform().Screen();
  return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

}  // namespace

void Camera::Fields(FieldVisitor& v) {
  v("fieldOfView", fieldOfView);
  v("near", nearClip);
  v("far", farClip);
  v("rayFrame", rayFrame);
}

void Camera::OnEnable() {
  if (Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr) scene->GetWorld().AddCamera(this);
  world::EnsureWorldDrawSystem();
}

void Camera::OnDisable() {
  if (Scene* scene = GetNode() ? GetNode()->GetScene() : nullptr)
    scene->GetWorld().RemoveCamera(this);
}

Camera* Camera::Main() {
  return Application::HasCurrent() ? Application::Current().GetScene().GetWorld().MainCamera()
                                   : nullptr;
}

// Fits the largest centred rectangle of the fixed aspect. If kAspect were 0.5, a 400 by 1000
// screen would give a height of 800 with a bar of 100 at either end.
Rect Camera::ViewportFor(Vec2 screen) {
  if (screen.x <= 0 || screen.y <= 0) return {};
  float tallHeight = screen.x / kAspect;
  if (tallHeight <= screen.y) return {0, (screen.y - tallHeight) * 0.5f, screen.x, tallHeight};
  float wideWidth = screen.y * kAspect;
  return {(screen.x - wideWidth) * 0.5f, 0, wideWidth, screen.y};
}

Rect Camera::Viewport() const {
  return ViewportFor(CurrentScreen());
}

Vec3 Camera::Eye() const {
  return GetNode() ? GetNode()->Position() : Vec3{};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  return ScreenPointToRay(screen, CurrentScreen());
}

Ray Camera::ScreenPointToRay(Vec2 screen, Vec2 screenSize) const {
  Rect vp = ViewportFor(screenSize);
  Rect frame;
  switch (rayFrame) {
    case RayFrame::WholeScreen:
      frame = {0, 0, screenSize.x, screenSize.y};
      break;
    case RayFrame::Viewport:
      frame = vp;
      break;
    case RayFrame::ViewportAtOrigin:
    default:
      // Keeps the viewport's size but measures from the screen's corner, so the bars' offset is
      // not subtracted from the point.
      frame = {0, 0, vp.w, vp.h};
      break;
  }
  // Maps the frame to -1..1 on each axis; an empty frame gives 0, a ray straight down.
  float nx = frame.w > 0 ? (screen.x - frame.x) / frame.w * 2 - 1 : 0;
  float ny = frame.h > 0 ? (screen.y - frame.y) / frame.h * 2 - 1 : 0;
  float t = HalfTan(fieldOfView);
  // The node's rotation plays no part; only its position is used, as the origin.
  Vec3 dir{nx * t * kAspect, -1, ny * t};
  return {Eye(), dir.Normalized()};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  return WorldToScreenPoint(world, CurrentScreen());
}

// Always maps into the viewport, whatever rayFrame says, so it undoes ScreenPointToRay only in
// Viewport mode.
Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  Rect vp = ViewportFor(screenSize);
  Vec3 eye = Eye();
  float depth = eye.y - world.y;
  // Points level with the eye or above it cannot be projected. They get the viewport's centre, and
  // callers can tell them by the z value, which is near zero or negative.
  if (depth <= 1e-6f) return {vp.x + vp.w * 0.5f, vp.y + vp.h * 0.5f, depth};
  float t = HalfTan(fieldOfView);
  float nx = (world.x - eye.x) / (depth * t * kAspect);
  // At 90 degrees and depth 10, a point 5 units along z gives 0.5, which lands at three quarters
  // of the viewport's height.
  float ny = (world.z - eye.z) / (depth * t);
  return {vp.x + (nx + 1) * 0.5f * vp.w, vp.y + (ny + 1) * 0.5f * vp.h, depth};
}

// At 90 degrees, a plane 10 units below the eye shows 20 units of height. A plane above the eye
// gives negative sizes, which PixelsPerUnitAt turns into 0.
Vec2 Camera::ViewSizeAt(float height) const {
  float depth = Eye().y - height;
  float h = 2 * depth * HalfTan(fieldOfView);
  return {h * kAspect, h};
}

float Camera::PixelsPerUnitAt(float height, Vec2 screenSize) const {
  Vec2 view = ViewSizeAt(height);
  return view.y > 0 ? ViewportFor(screenSize).h / view.y : 0;
}

void InstallWorld(Application& app) {
  // Checked first so that a repeated call does not add a second draw system.
  if (!app.FindSystem<world::WorldDrawSystem>())
    app.AddSystem(std::make_shared<world::WorldDrawSystem>());
  world::EnsureTweenSystem(app);
  world::EnsureAnimatorSystem(app);
}

void RegisterWorldComponents() {
  auto& r = ComponentRegistry::Global();
  r.Register<Camera>("Camera");
  r.Register<SpriteRenderer>("SpriteRenderer");
  r.Register<BoxCollider>("BoxCollider");
  r.Register<Animator>("Animator");
}

}  // namespace engine
