// Keeps the screen's unsafe edges free (a notch, rounded corners, a home
// indicator): a rectangle stretched over its parent with a centred pivot is
// inset by the platform's safe area when the platform reports one. Without
// one, screens taller than 2:1 (phones with a notch) get anchored position
// (0, -45) and size offset (0, -90), others (0, 0) and (0, 0). Applied each
// time the component is switched on, and again when the screen or its safe
// area changes while it is on (a turned phone, a browser that reports its insets).
#pragma once

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Platform.hpp"
#include "engine/RectTransform.hpp"

class LiuHaiPingAdapt : public engine::Component {
 public:
  engine::Weak<engine::RectTransform> rect;  // own rectangle

  // Whether a screen counts as tall: height / width above 2 (exactly 2 is not).
  static bool IsTallScreen(engine::ScreenSize screen);

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void Apply();
  engine::ScreenSize screen_{0, 0};
  engine::SafeInsets safe_;
};
