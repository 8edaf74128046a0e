/*
 * Scales and shifts the world view and the belt to suit the height between the HUD's top strip and
 * the belt. OnUpdate saves the scene's untouched values, measures the HUD into a Frame and, when a
 * measurement has changed, lets Solve turn it into a Fit, which Apply writes to the camera and the
 * nodes that move with it. The saved values have to be taken before Apply first runs, because each
 * layout starts from them and not from nodes already moved.
 */
#include "ui/StageViewFit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/CarDataTools.hpp"
#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Canvas.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"
#include "stage/CarAnimFollow.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloBlockCotroller.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/StageUI.hpp"

namespace {

constexpr float kReferenceHeight = engine::kCanvasReferenceHeight;
constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

float Bottom(const engine::RectTransform* r) {
  auto c = r->WorldCorners();
  return std::min({c[0].y, c[1].y, c[2].y, c[3].y});
}
float Top(const engine::RectTransform* r) {
  auto c = r->WorldCorners();
  return std::max({c[0].y, c[1].y, c[2].y, c[3].y});
}

}  // namespace

void StageViewFit::Fields(engine::FieldVisitor& v) {
  v("maxZoom", maxZoom);
  v("beltShare", beltShare);
  v("sidePad", sidePad);
}

// Gives 0 for a car without columns, which Solve reads as an unknown width.
float StageViewFit::CarHalfWidth(std::int32_t columns, float margin, float cabLength) {
  if (columns <= 0) return 0;
  // Cell centres run from pitch * (0 - columns / 2) to pitch * (columns - 1 - columns / 2).
  const float pitch = ParveloBlockCotroller::kCellPitch;
  // The integer division puts an even car half a cell off centre: 4 columns have centres from -2
  // to 1 pitches, so the edges lie at -2.5 and 1.5 pitches before the margin. Both sides are
  // therefore worked out and the larger one counts.
  const float left = pitch * static_cast<float>(-(columns / 2)) - pitch / 2 - margin;
  const float right = pitch * static_cast<float>(columns - 1 - columns / 2) + pitch / 2 + margin;
  // The cab stands in front of the body (CarAnimFollow::FitTo).
  return std::max(-left, right + cabLength - 0.2f);
}

// With the default Frame and a reference height of 1920, ppu0 is about 36, the strip is at 1513,
// the belt at 540 and the band is 973 high. The ratio is then 1, nothing is spare, and the camera
// comes back to z = -4.5.
StageViewFit::Fit StageViewFit::Solve(const Frame& f) const {
  Fit fit;
  const float halfTan = std::tan(f.fieldOfView / 2 / kDegrees);
  const float ppu0 = kReferenceHeight / (2 * f.cameraHeight * halfTan);  // canvas px per unit
  // The HUD's strips keep to the safe area's edges: where they would be on the
  // reference screen, and the band between them there and here.
  const float stripRef = kReferenceHeight - (f.safeTop - f.stripBottom);
  const float beltRef = f.beltTop - f.safeBottom;
  const float bandRef = stripRef - beltRef;
  const float band = f.stripBottom - f.beltTop;
  const float carRef = kReferenceHeight / 2 - f.cameraZ * ppu0;
  // How far down the band the car's origin sits on the reference screen, about 0.4 for the default
  // Frame; the same share places it in the new band.
  const float carShare = bandRef > 0 ? (stripRef - carRef) / bandRef : 0.5f;

  float zoom = bandRef > 0 ? band / bandRef : 1;
  if (zoom >= 1) {
    const float halfView = engine::kCanvasReferenceWidth / 2 / ppu0;
    // Growth stops where the widest car plus its padding reaches the screen's edge. With half a
    // view of 15 units, a half width of 12 and padding of 0.5, that is 15 / 12.5 = 1.2, even if
    // the height would allow more.
    const float widthZoom = f.carHalfWidth > 0 ? halfView / (f.carHalfWidth + sidePad) : maxZoom;
    zoom = std::clamp(std::min(zoom, widthZoom), 1.0f, std::max(1.0f, maxZoom));
  } else {
    // A band shorter than the reference shrinks the view in proportion, but not below half size.
    zoom = std::max(zoom, 0.5f);
  }
  const float spare = band - zoom * bandRef;  // what the grown view leaves free
  fit.zoom = zoom;
  // For a band of 1393 against 973 and a zoom held at 1.2, about 225 pixels are spare; a share of
  // 0.6 raises the belt by about 135 and leaves the rest around the car.
  fit.beltLift = spare > 0 ? spare * std::clamp(beltShare, 0.0f, 1.0f) : 0;
  const float bandNow = band - fit.beltLift;
  fit.carY = f.stripBottom - carShare * bandNow;
  // The tangent of the half angle is divided, not the angle itself, so sizes on the ground grow by
  // exactly the zoom at an unchanged camera height.
  fit.fieldOfView = 2 * std::atan(halfTan / zoom) * kDegrees;
  fit.ppu = ppu0 * zoom;
  fit.canvasCentre = f.canvasHeight / 2;  // the world's viewport is centred on the screen
  fit.cameraZ = (fit.canvasCentre - fit.carY) / fit.ppu;
  fit.stripRef = stripRef;
  // MovedZ divides by this, so an empty or inverted reference band is replaced by 1.
  fit.bandRef = bandRef > 0 ? bandRef : 1;
  fit.ppuRef = ppu0;
  fit.sceneCameraZ = f.cameraZ;
  fit.stripBottom = f.stripBottom;
  fit.band = bandNow;
  return fit;
}

// Goes from scene z to the reference screen's y, to a share of the band, to this screen's y, and
// back to z through the new camera. The car's origin at z = 0 comes out at 0 again.
float StageViewFit::Fit::MovedZ(float sceneZ) const {
  const float yRef = kReferenceHeight / 2 + (sceneZ - sceneCameraZ) * ppuRef;
  const float share = (stripRef - yRef) / bandRef;
  const float y = stripBottom - share * band;
  return cameraZ + (y - canvasCentre) / ppu;
}

float StageViewFit::BeltShift() {
  auto* fit = instance.Get();
  return fit ? fit->beltShift_ : 0;
}

// The early returns of OnUpdate still hold here: nothing moves while a parcel is held or when no
// measurement has changed.
void StageViewFit::FitNow() {
  if (auto* fit = instance.Get(); fit && fit->IsActiveAndEnabled()) fit->OnUpdate();
}

void StageViewFit::OnWake() {
  instance = this;
  engine::Node* root = GetNode();
  auto rectOf = [&](std::string_view name) -> engine::RectTransform* {
    engine::Node* n = root->FindDeep(name);
    return n ? n->GetComponent<engine::RectTransform>() : nullptr;
  };
  safeArea_ = rectOf("SafeArea");
  topBar_ = rectOf("TopBar");
  hintStrip_ = rectOf("HintStrip");
}

StageViewFit::Saved StageViewFit::Save(engine::Node* node) const {
  Saved s;
  if (auto* r = node ? node->GetComponent<engine::RectTransform>() : nullptr) {
    s.rect = r;
    s.position = r->AnchoredPosition();
    s.size = r->SizeDelta();
  }
  return s;
}

// Takes the longest row of all the stage's cars, so the zoom need not change from one car to the
// next. Ids without car data are skipped, and no current stage gives 0.
float StageViewFit::StageCarHalfWidth() const {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return 0;
  auto* follow = CarAnimFollow::Instance();
  const float margin = follow ? follow->margin : 0.6f;
  const float cab = follow ? follow->cabLength : 3;
  float half = 0;
  for (std::int32_t id : game->currentStageData->baseIDArr)
    if (const CarDataItem* car = CarDataTools::Instance().GetCarDataItem(id)) {
      std::size_t columns = 0;
      for (auto& row : car->BlockDataList) columns = std::max(columns, row.size());
      half = std::max(half, CarHalfWidth(static_cast<std::int32_t>(columns), margin, cab));
    }
  return half;
}

void StageViewFit::OnUpdate() {
  engine::Camera* camera = engine::Camera::Main();
  auto* top = topBar_.Get();
  auto* hint = hintStrip_.Get();
  if (!camera || !top) return;
  engine::Scene& scene = engine::Application::Current().GetScene();
  // A different camera means new starting values; clearing the key at the end forces a layout even
  // if the screen measures the same.
  if (camera_.Get() != camera) {
    // The scene's own view, before any fitting.
    camera_ = camera;
    engine::Vec3 eye = camera->GetNode()->Position();
    scene_.cameraHeight = eye.y;
    scene_.cameraZ = eye.z;
    scene_.fieldOfView = camera->fieldOfView;
    engine::Node* plane =
        camera->GetNode()->Parent() ? camera->GetNode()->Parent()->Find("TouchPlane") : nullptr;
    plane_ = plane;
    planeZ_ = plane ? plane->Position().z : 0;
    showZ_.clear();
    if (auto* mgr = ParveloStageSceneMgr::Instance())
      for (auto& w : mgr->blockShowPos)
        if (auto* n = w.Get()) showZ_.emplace_back(w, n->Position().z);
    road_ = Save(scene.FindActivePath("BackCanvas/Road"));
    key_.clear();
  }
  if (!panel_.rect) {
    engine::Node* root = GetNode();
    panel_ = Save(root->FindDeep("BottomPanel"));
    belt_ = Save(root->FindDeep("Conveyor"));
    beltPoints_.clear();
    for (const char* name : {"con_BlockStartPos", "con_BlockMidPos", "con_BlockEndPos"})
      beltPoints_.push_back(Save(root->FindDeep(name)));
  }
  auto* belt = belt_.rect.Get();
  if (!belt) return;

  Frame frame = scene_;
  frame.canvasHeight = engine::CurrentCanvasFit().size.y;
  if (auto* safe = safeArea_.Get()) {
    frame.safeBottom = Bottom(safe);
    frame.safeTop = Top(safe);
  } else {
    frame.safeBottom = 0;
    frame.safeTop = frame.canvasHeight;
  }
  frame.stripBottom = hint ? std::min(Bottom(top), Bottom(hint)) : Bottom(top);
  // The belt on screen already carries the last lift, so it is taken off again. Otherwise a raised
  // belt would narrow the measured band and each layout would alter the next.
  frame.beltTop = Top(belt) - applied_.beltLift;
  frame.carHalfWidth = StageCarHalfWidth();
  auto screen = engine::Application::Current().GetPlatform().Screen();
  std::vector<float> key = {static_cast<float>(screen.width),
                            static_cast<float>(screen.height),
                            frame.safeBottom,
                            frame.safeTop,
                            frame.stripBottom,
                            frame.beltTop,
                            frame.carHalfWidth};
  if (key == key_) return;
  // Never move the view under a parcel in the hand: the next frame will do.
  if (auto* game = GameCtl::Instance(); game && game->currentSelBlock) return;
  // Stored only once the layout really goes ahead, so a change that arrives while a parcel is held
  // still differs from the key on later frames and is applied after the release.
  key_ = key;
  Apply(*camera, Solve(frame));
  beltShift_ = frame.safeBottom + applied_.beltLift;
}

void StageViewFit::Apply(engine::Camera& camera, const Fit& fit) {
  camera.fieldOfView = fit.fieldOfView;
  engine::Node* eye = camera.GetNode();
  engine::Vec3 at = eye->Position();
  eye->Position({at.x, at.y, fit.cameraZ});
  if (auto* plane = plane_.Get()) {
    engine::Vec3 p = plane->Position();
    // Keeps the plane's scene distance from the camera along z.
    plane->Position({p.x, p.y, planeZ_ - scene_.cameraZ + fit.cameraZ});
  }
  for (auto& [node, z] : showZ_)
    if (auto* n = node.Get()) {
      engine::Vec3 p = n->Position();
      n->Position({p.x, p.y, fit.MovedZ(z)});
    }
  if (auto* road = road_.rect.Get()) {
    // The road keeps under the car, as wide as the car grows.
    float y = road_.position.y + (fit.carY - fit.canvasCentre) + fit.sceneCameraZ * fit.ppuRef;
    road->AnchoredPosition({road_.position.x, y});
    road->SizeDelta({road_.size.x, road_.size.y * fit.zoom});
  }
  const float lift = fit.beltLift;
  if (auto* panel = panel_.rect.Get()) {
    panel->SizeDelta({panel_.size.x, panel_.size.y + lift});
    panel->AnchoredPosition({panel_.position.x, panel_.position.y + lift / 2});
  }
  if (auto* belt = belt_.rect.Get())
    belt->AnchoredPosition({belt_.position.x, belt_.position.y + lift});
  for (auto& point : beltPoints_)
    if (auto* r = point.rect.Get())
      r->AnchoredPosition({point.position.x, point.position.y + lift});
  // The next OnUpdate subtracts this layout's lift from the belt it measures. The HUD reads its
  // belt points again only after they have been moved above.
  applied_ = fit;
  if (auto* hud = StageUI::Instance()) hud->FindBeltEnds();
}
