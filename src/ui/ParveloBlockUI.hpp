// One icon on the conveyor: shows the parcel's picture and picks the parcel up
// when the player holds it for half a second or starts dragging it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Object.hpp"
#include "engine/Tween.hpp"
#include "engine/UiPointer.hpp"
#include "framework/UIBase.hpp"
#include "ui/ButtonDown.hpp"

class ParveloBlockUI : public net::quillfen::UIBase, public engine::PointerHandler {
 public:
  static constexpr float kHoldSeconds = 0.5f;

  engine::Weak<ButtonDown> buttonDownCtl;
  std::int32_t iconIndex = 0;
  std::int32_t id = 0;
  bool isUsed = false;
  std::int32_t touchTimerID = 0;
  bool isClick = false;
  std::string img_CurrentBlockIcon = "img_CurrentBlockIcon";
  // The ride along the belt (set by the HUD).
  engine::TweenHandle moveTween;

  // Puts the sprite of that item on the picture, at the sprite's own size.
  void ChangeCurrentBlockIcon(std::int32_t blockItemID);
  // Publishes "SelBlock" with the parcel id and hides the picture.
  void SelectBlock();
  void UnSelectBlock();
  bool IsUsed() const { return isUsed; }
  void IsUsed(bool value);

  unsigned PointerKinds() const override {
    return engine::pointer::kDown | engine::pointer::kUp | engine::pointer::kDragBegin |
           engine::pointer::kDrag;
  }
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;
  void OnDragBegin(const engine::PointerEvent& e) override;
  void OnDrag(const engine::PointerEvent& e) override;
  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnDestroy() override;

 private:
  void RemoveHoldTask();
};
