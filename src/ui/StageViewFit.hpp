// Fits the stage's world view and its belt to the screen, so that a tall phone
// (9:19.5, 9:21) uses its height: the car grows as far as the widest car of
// the stage leaves room across the screen, and what the car cannot fill is
// shared between the belt, which moves up towards the car (SEND CAR stays
// under the thumb), and the gaps around the car. On a 1080 x 1920 screen
// without a safe area everything stays where the scene puts it.
//
// The camera keeps its height and the touch plane its height, so the lift and
// the drag keep their ratios (a lifted parcel follows the finger exactly); the
// view grows by a narrower field of view and moves by the camera's z. The
// touch plane, the pick-up show points and the road under the car move along.
//
// It sits on the stage HUD's root and lays out again whenever the screen, the
// safe area or the stage's cars change (never while a parcel is in the hand).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/RectTransform.hpp"

namespace engine {
class Camera;
}

class StageViewFit : public engine::Component {
 public:
  // Largest growth of the world view over the scene's own.
  float maxZoom = 1.75f;
  // Share of the height the car cannot fill that goes to raising the belt.
  float beltShare = 0.6f;
  // World units kept free beside the widest car (body and cab included).
  float sidePad = 0.5f;

  // The geometry one layout works from, canvas pixels (origin bottom-left) and
  // world units.
  struct Frame {
    float canvasHeight = 1920;
    float safeBottom = 0, safeTop = 1920;  // the safe area's bottom and top edges
    float stripBottom = 1513;              // lower edge of the HUD's top strip
    float beltTop = 540;                   // upper edge of the belt, not raised
    float carHalfWidth = 0;                // widest car of the stage from x = 0, 0 = unknown
    float cameraHeight = 200;              // the scene's camera: height above the ground,
    float fieldOfView = 15.19f;            // vertical field of view (degrees)
    float cameraZ = -4.5f;                 // and z
  };
  struct Fit {
    float zoom = 1;         // world view scale over the scene's
    float fieldOfView = 0;  // degrees
    float cameraZ = 0;
    float beltLift = 0;  // canvas pixels the belt moves up
    float carY = 0;      // canvas y where the ground's origin (the car at rest) is drawn
    // Where a point that the scene puts on the ground at `sceneZ` goes: it keeps
    // its place in the band between the HUD's strip and the belt.
    float MovedZ(float sceneZ) const;

    float stripRef = 0, bandRef = 1, ppuRef = 1, sceneCameraZ = 0;  // the reference screen
    float stripBottom = 0, band = 1, ppu = 1, canvasCentre = 0;     // this one
  };
  // The layout for a frame; a frame of the reference screen gives the scene's own values.
  Fit Solve(const Frame& frame) const;

  // Half the width, from the car's centre line, that a car of these load cells
  // needs with its body and cab (world units).
  static float CarHalfWidth(std::int32_t columns, float margin, float cabLength);

  // The last layout applied.
  const Fit& Applied() const { return applied_; }
  // Canvas pixels the belt of the running HUD sits above the place its template
  // gives it on a 1080 x 1920 screen without a safe area (what the HUD's bottom
  // safe edge and the raised belt add up to); 0 before any layout.
  static float BeltShift();
  // Fits the view to the stage now, as the next frame would: what is made ahead for the
  // stage is made at the size it is drawn.
  static void FitNow();

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnUpdate() override;

 private:
  struct Saved {
    engine::Weak<engine::RectTransform> rect;
    engine::Vec2 position, size;
  };
  Saved Save(engine::Node* node) const;
  float StageCarHalfWidth() const;
  void Apply(engine::Camera& camera, const Fit& fit);

  engine::Weak<engine::RectTransform> safeArea_, topBar_, hintStrip_;
  Saved panel_, belt_, road_;
  std::vector<Saved> beltPoints_;
  // The scene's camera, touch plane and show points as the scene put them.
  engine::Weak<engine::Camera> camera_;
  engine::Weak<engine::Node> plane_;
  Frame scene_;
  float planeZ_ = 0;
  std::vector<std::pair<engine::Weak<engine::Node>, float>> showZ_;
  std::vector<float> key_;
  Fit applied_;
  float beltShift_ = 0;
  static inline engine::Weak<StageViewFit> instance;
};
