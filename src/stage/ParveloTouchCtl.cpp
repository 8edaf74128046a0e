/*
 * Turns touch or mouse input into calls on the current stage: a press selects a parcel, a move
 * places the held one, a release drops it. OnUpdate works out which of these happened in the frame
 * and runs them in that order. Screen points become world points by ray casts, against the ground
 * layer to pick a parcel and against the touch plane to follow the finger. The stage owns the held
 * parcel; here only the press state and the last finger points are kept.
 */
#include "stage/ParveloTouchCtl.hpp"

#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Fields.hpp"
#include "engine/Input.hpp"
#include "engine/Physics.hpp"
#include "engine/Ui.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "stage/LayerMgr.hpp"
#include "stage/ParveloBlockCotroller.hpp"
#include "stage/StageTouch.hpp"

using engine::Input;
using engine::TouchPhase;

namespace {
constexpr float kRayLength = 1000;
}

void ParveloTouchCtl::Fields(engine::FieldVisitor& v) {
  v("moveSpeed", moveSpeed);
}

void ParveloTouchCtl::OnWake() {
  instance = this;
  isCanControl = true;
}

engine::Vec2 ParveloTouchCtl::PressPosition() const {
  engine::Vec2 position;
  if (Input::TouchCount() > 0) position = Input::Touch(0).position;
  // The mouse is read last, so a held button overrides a touch.
  if (Input::MouseHeld(0)) position = Input::MousePosition();
  return position;
}

void ParveloTouchCtl::OnUpdate() {
  auto* stage = StageTouch::Current();
  if (!stage || !stage->TakesTouches() || !isCanControl) return;
  const bool touching = Input::TouchCount() > 0;
  if (!touching && !Input::MouseHeld(0) && !Input::MousePressed(0) && !Input::MouseReleased(0))
    return;
  // With the mouse alone the phase matches none of the touch tests below, leaving the mouse tests
  // to decide.
  const TouchPhase phase = touching ? Input::Touch(0).phase : TouchPhase::Canceled;

  // Press, move and release are separate tests, not alternatives: a button pressed and held in the
  // same frame selects the parcel and then places it under the finger at once.
  if ((touching && phase == TouchPhase::Began) || Input::MousePressed(0)) {
    PointDown();
    isPointDown = true;
  }
  if ((touching && phase == TouchPhase::Moved) || Input::MouseHeld(0)) {
    if (isPointDown) {
      PointMove();
    } else {
      // A hold whose press was not taken, for instance because the stage took no touches at that
      // moment, counts as a press now.
      PointDown();
      isPointDown = true;
    }
  }
  if ((touching && phase == TouchPhase::Ended) || Input::MouseReleased(0)) {
    PointUp();
    isPointDown = false;
  }
}

void ParveloTouchCtl::PointDown() {
  engine::Vec2 press = PressPosition();
  // A press on the UI picks no parcel, but the finger points below are still recorded.
  if (GetCurrentTouchMode(press) == ParveloTouchDownMode::Default) {
    auto screen = engine::Application::Current().GetPlatform().Screen();
    // On a 1080 x 2340 screen the band is 1920 high, so y is lowered by 0.5 * (2340 - 1920) = 210.
    // At exactly 9:16 nothing changes.
    engine::Vec2 point = Input::MousePosition();
    // Screens taller than 9:16 draw the world in a centred band; the ray is made
    // as if that band started at the bottom of the screen.
    point.y -= 0.5f * (static_cast<float>(screen.height) -
                       static_cast<float>(screen.width) * 1920.0f / 1080.0f);
    if (auto* camera = engine::Camera::Main()) {
      engine::RaycastHit hit;
      const unsigned ground = LayerMgr::Mask(LayerMgr::Instance().Ground());
      if (engine::Physics::Raycast(camera->ScreenPointToRay(point), kRayLength, ground, &hit))
        if (auto* parcel = hit.node->GetComponentInParent<ParveloBlockCotroller>())
          if (auto* stage = StageTouch::Current()) stage->SelectBlock(parcel->id);
    }
  }
  startMousePoint = preTouchPoint = GetFingerPoint(press);
}

// When the ray misses the touch plane the parcel stays where it was last held.
void ParveloTouchCtl::PointMove() {
  auto* stage = StageTouch::Current();
  if (!stage || !stage->Holds()) return;
  // The parcel is placed from where the finger is, not moved by its steps, so
  // it never drifts away from the finger.
  if (auto finger = FingerOnPlane()) {
    stage->HoldAt(*finger);
    preTouchPoint = *finger;
  }
}

// The empty result lets callers tell "no finger down" or "off the plane" from a real point at the
// origin.
std::optional<engine::Vec3> ParveloTouchCtl::FingerOnPlane() const {
  if (Input::TouchCount() == 0 && !Input::MouseHeld(0) && !Input::MousePressed(0)) return {};
  return PlanePointAt(PressPosition());
}

std::optional<engine::Vec3> ParveloTouchCtl::PlanePointAt(engine::Vec2 screen) const {
  auto* camera = engine::Camera::Main();
  if (!camera) return {};
  // The camera reads a point as if its viewport sat at the screen's corner.
  if (camera->rayFrame == engine::Camera::RayFrame::ViewportAtOrigin) {
    // With the viewport's corner at (0, 210), the screen point (500, 1000) is passed on as (500,
    // 790).
    engine::Rect vp = camera->Viewport();
    screen = screen - engine::Vec2{vp.x, vp.y};
  }
  engine::RaycastHit hit;
  const unsigned plane = LayerMgr::Mask(LayerMgr::Instance().TouchPlan());
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(screen), kRayLength, plane, &hit))
    return {};
  return hit.point;
}

// TouchUp is sent only when a parcel was held, and after the stage has released it, so listeners
// run with the release call already made.
void ParveloTouchCtl::PointUp() {
  auto* stage = StageTouch::Current();
  if (!stage || !stage->Holds()) return;
  stage->ReleaseTouchIsland();
  net::quillfen::EventCenter::Instance().EventTrigger(net::quillfen::EventKey::TouchUp);
}

// Takes the screen point as it is, without PlanePointAt's viewport shift, and gives a default
// point on a miss.
engine::Vec3 ParveloTouchCtl::GetFingerPoint(engine::Vec2 touchPoint) const {
  auto* camera = engine::Camera::Main();
  if (!camera) return {};
  engine::RaycastHit hit;
  const unsigned plane = LayerMgr::Mask(LayerMgr::Instance().TouchPlan());
  if (engine::Physics::Raycast(camera->ScreenPointToRay(touchPoint), kRayLength, plane, &hit))
    return hit.point;
  return {};
}

ParveloTouchDownMode ParveloTouchCtl::GetCurrentTouchMode(engine::Vec2 position) const {
  const int ui = LayerMgr::Instance().UI();
  // One hit on the UI layer anywhere in the list is enough; elements on other layers do not block
  // the press.
  for (auto& hit : engine::RaycastUi(position))
    if (hit.layer == ui) return ParveloTouchDownMode::UI;
  return ParveloTouchDownMode::Default;
}
