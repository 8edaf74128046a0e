/*
 * Fits a canvas of reference size to the screen and converts points between the two, working out
 * the fit afresh at each call. A Canvas joins the UiSystem while it is enabled, and its
 * RectTransform takes the screen-fitted size only if no enabled canvas lies above it.
 */
#include "engine/Canvas.hpp"

#include "engine/Application.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Ui.hpp"

namespace engine {

// The side that limits keeps its reference length and the other grows. If the reference were 900
// by 1600, a 450 by 1000 screen would give scale 0.5 and size 900 by 2000.
CanvasFit FitCanvas(ScreenSize screen) {
  CanvasFit fit;
  if (screen.width <= 0 || screen.height <= 0) return fit;  // minimised: keep the reference
  float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  // As tall as 9:16 or taller (compared exactly, in whole numbers): full width.
  bool tall =
      static_cast<long long>(screen.height) * static_cast<long long>(kCanvasReferenceWidth) >=
      static_cast<long long>(screen.width) * static_cast<long long>(kCanvasReferenceHeight);
  if (tall) {
    fit.scale = w / kCanvasReferenceWidth;
    fit.size = {kCanvasReferenceWidth, h / fit.scale};
  } else {
    fit.scale = h / kCanvasReferenceHeight;
    fit.size = {w / fit.scale, kCanvasReferenceHeight};
  }
  return fit;
}

CanvasFit CurrentCanvasFit() {
  if (!Application::HasCurrent()) return {};
  return FitCanvas(Application::Current().GetPlatform().Screen());
}

Vec2 ScreenToCanvas(Vec2 screenPoint) {
  return CurrentCanvasFit().ToCanvas(screenPoint);
}
Vec2 CanvasToScreen(Vec2 canvasPoint) {
  return CurrentCanvasFit().ToScreen(canvasPoint);
}

std::optional<Vec2> ScreenCenterOf(const Node* node) {
  auto* rect = node ? node->GetComponent<RectTransform>() : nullptr;
  if (!rect) return std::nullopt;
  return CanvasToScreen(rect->WorldCenter());
}

// Disabled canvases above don't count, so a nested canvas becomes a root when those above it are
// off.
bool Canvas::IsRoot() const {
  Node* n = GetNode();
  for (Node* p = n ? n->Parent() : nullptr; p; p = p->Parent())
    for (auto* c : p->GetComponents<Canvas>())
      if (c->IsActiveAndEnabled()) return false;
  return true;
}

void Canvas::Fields(FieldVisitor& v) {
  v("sortOrder", sortOrder_);
  v("beforeWorld", beforeWorld_);
}

void Canvas::OnWake() {
  // OnEnable and the layout code need a RectTransform on the same node.
  if (!GetNode()->GetComponent<RectTransform>()) GetNode()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  if (!Application::HasCurrent()) return;
  UiSystem::Install(Application::Current()).AddCanvas(this);
  if (auto* rt = GetNode()->GetComponent<RectTransform>()) {
    rt->Layout();
  }
}

void Canvas::OnDisable() {
  if (auto* ui = UiSystem::Find()) ui->RemoveCanvas(this);
}

}  // namespace engine
