/*
 * Fits a stretched rectangle to the usable part of the screen. Apply sets the inset and remembers
 * the screen size and safe area it used; OnUpdate compares these with the platform's values each
 * frame and applies again only on a difference.
 */
#include "ui/LiuHaiPingAdapt.hpp"

#include "engine/Application.hpp"
#include "engine/Canvas.hpp"
#include "engine/Node.hpp"

bool LiuHaiPingAdapt::IsTallScreen(engine::ScreenSize screen) {
  // Also keeps the division below from dividing by zero.
  if (screen.width <= 0) return false;
  return static_cast<float>(screen.height) / static_cast<float>(screen.width) > 2.0f;
}

void LiuHaiPingAdapt::OnWake() {
  rect = GetNode()->GetComponent<engine::RectTransform>();
}

void LiuHaiPingAdapt::OnEnable() {
  Apply();
}

void LiuHaiPingAdapt::OnUpdate() {
  const engine::Platform& platform = engine::Application::Current().GetPlatform();
  const engine::ScreenSize screen = platform.Screen();
  if (screen.width != screen_.width || screen.height != screen_.height ||
      platform.SafeArea() != safe_)
    Apply();
}

void LiuHaiPingAdapt::Apply() {
  auto* r = rect.Get();
  if (!r) return;
  const engine::Platform& platform = engine::Application::Current().GetPlatform();
  const engine::SafeInsets safe = platform.SafeArea();
  screen_ = platform.Screen();
  safe_ = safe;
  if (safe != engine::SafeInsets{}) {
    // The platform knows its safe area: keep exactly that clear, in canvas units.
    float scale = engine::FitCanvas(platform.Screen()).scale;
    float k = scale > 0 ? 1 / scale : 1;
    float l = safe.left * k, right = safe.right * k, top = safe.top * k, b = safe.bottom * k;
    // With 40 units unsafe on the left and none on the right, the centre moves 20 to the right and
    // the width shrinks by 40, so the right edge stays put.
    r->AnchoredPosition({(l - right) / 2, (b - top) / 2});
    r->SizeDelta({-(l + right), -(top + b)});
  } else if (IsTallScreen(platform.Screen())) {
    r->AnchoredPosition({0, -45});
    r->SizeDelta({0, -90});
  } else {
    r->AnchoredPosition({0, 0});
    r->SizeDelta({0, 0});
  }
}
