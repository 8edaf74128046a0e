#include "guide/GuideHand.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Canvas.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "guide/Guide010.hpp"
#include "stage/HeldParcel.hpp"
#include "stage/ParveloBlockCotroller.hpp"
#include "ui/StageUI.hpp"

void GuideHand::Fields(engine::FieldVisitor& v) {
  v("mode", mode);
  v("worldTarget", worldTarget);
  v("seconds", seconds);
}

void GuideHand::OnEnable() {
  clock_ = 0;
  // Read only once, because OnUpdate moves the node and a later reading could catch it in
  // mid-stroke.
  if (!homeKnown_) {
    home_ = GetNode()->Position();
    homeKnown_ = true;
  }
}

void GuideHand::OnUpdate() {
  clock_ += engine::Time().delta;
  const float period = std::max(seconds, 0.1f) + kRestSeconds;
  const float t = std::min(std::fmod(clock_, period) / std::max(seconds, 0.1f), 1.0f);
  engine::Node* node = GetNode();
  if (mode == "tap") {
    // Down and up once per stroke: a little smaller while pressing.
    const float press = std::sin(t * 3.14159265f);
    node->Position(home_ + engine::Vec3{0, -18 * press, 0});
    node->LocalScale(engine::Vec3{1, 1, 1} * (1 - 0.12f * press));
    return;
  }
  auto* hud = StageUI::Instance();
  auto* camera = engine::Camera::Main();
  if (!hud || !camera) return;
  // The parcel rides above the finger: the hand goes where the finger must be
  // for the guide's parcel to reach the target.
  engine::Vec3 finger = worldTarget;
  if (auto* guide = node->GetComponentInParent<Guide010>(); guide && guide->parveloBlock)
    if (auto* parcel = guide->parveloBlock->blockController.Get())
      finger = worldTarget - held_parcel::AboveFinger(*camera, held_parcel::CellExtent(*parcel), {});
  finger.y = 0;  // the parcel in the hand is drawn at the ground
  engine::Vec3 screen = camera->WorldToScreenPoint(finger);
  engine::Vec2 canvas = engine::ScreenToCanvas({screen.x, screen.y});
  engine::Vec3 from = hud->midPos;
  engine::Vec3 to{canvas.x, canvas.y, from.z};
  const float eased = t * t * (3 - 2 * t);
  node->Position(from + (to - from) * eased);
}
