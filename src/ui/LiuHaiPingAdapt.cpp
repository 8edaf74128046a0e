#include "ui/LiuHaiPingAdapt.hpp"

#include "engine/Application.hpp"
#include "engine/Node.hpp"

bool LiuHaiPingAdapt::IsTallScreen(engine::ScreenSize screen) {
  if (screen.width <= 0) return false;
  return static_cast<float>(screen.height) / static_cast<float>(screen.width) > 2.0f;
}

void LiuHaiPingAdapt::OnWake() {
  rect = GetNode()->GetComponent<engine::RectTransform>();
}

void LiuHaiPingAdapt::OnEnable() {
  auto* r = rect.Get();
  if (!r) return;
  if (IsTallScreen(engine::Application::Current().GetPlatform().Screen())) {
    r->AnchoredPosition({0, -45});
    r->SizeDelta({0, -90});
  } else {
    r->AnchoredPosition({0, 0});
    r->SizeDelta({0, 0});
  }
}
