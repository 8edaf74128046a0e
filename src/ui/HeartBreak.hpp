// A heart of the HUD breaking: the heart swells with a crack, falls apart in
// two halves that drop and fade, and leaves its slot's empty heart showing.
// The first heart of a hit also flashes the screen's edges and shakes the bar
// the hearts sit in. Looks only: the HUD's hearts already show the rule's count.
#pragma once

#include <string_view>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Widgets.hpp"

class HeartBreak : public engine::Component {
 public:
  static constexpr float kCrackSeconds = 0.15f;  // swelling, cracked
  static constexpr float kSeconds = 0.75f;       // the whole break
  static constexpr float kFlashSeconds = 0.45f;
  static constexpr float kShakeSeconds = 0.35f;
  static constexpr std::string_view kCrackedSprite = "Texture/UI/Stage/HeartCracked";
  static constexpr std::string_view kLeftSprite = "Texture/UI/Stage/HeartHalfLeft";
  static constexpr std::string_view kRightSprite = "Texture/UI/Stage/HeartHalfRight";
  static constexpr std::string_view kFlashSprite = "Texture/UI/Stage/HitFlash";

  // Breaks the heart shown over `slot`. With `flashOver` the screen flash is
  // laid over that node's rect; `shake` (optional) is shaken sideways.
  static HeartBreak* Play(engine::Node* slot, engine::Node* flashOver, engine::Node* shake);

 protected:
  void OnUpdate() override;
  void OnDisable() override { Finish(); }

 private:
  void Pose();
  void Finish();

  float time_ = 0;
  bool done_ = false;
  engine::Weak<engine::Node> cracked_, left_, right_, flash_;
  engine::Weak<engine::RectTransform> shake_;
  engine::Vec2 shakeFrom_;
};
