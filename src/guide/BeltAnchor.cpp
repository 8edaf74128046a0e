/*
 * Captures the node's designed place at wake, then on enable and on each update derives the
 * current place from that capture plus the belt's shift, so repeated shifts never add up.
 */
#include "guide/BeltAnchor.hpp"

#include "engine/Canvas.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "guide/GuideMask.hpp"
#include "ui/StageViewFit.hpp"

void BeltAnchor::OnWake() {
  if (auto* rect = GetNode()->GetComponent<engine::RectTransform>())
    home_ = rect->AnchoredPosition();
  if (auto* mask = GetNode()->GetComponent<GuideMask>()) maskY_ = mask->y;
}

void BeltAnchor::OnEnable() {
  Follow();
}

void BeltAnchor::OnUpdate() {
  Follow();
}

void BeltAnchor::Follow() {
  const float shift = StageViewFit::BeltShift();
  auto* rect = GetNode()->GetComponent<engine::RectTransform>();
  const float height = rect ? rect->Size().y : 0;
  // The stored values start at -1, so the first call gets through; later calls write only after a
  // change.
  if (shift == shift_ && height == height_) return;
  shift_ = shift;
  height_ = height;
  // With maskY_ 0.25, a shift of 96 and a height of 2400, y becomes (480 + 96) / 2400 = 0.24. The
  // rectangle itself stays put.
  if (auto* mask = GetNode()->GetComponent<GuideMask>()) {
    // The circle is placed as a share of the image's height, designed on 1920.
    if (height > 0) mask->y = (maskY_ * engine::kCanvasReferenceHeight + shift) / height;
    mask->Apply();
    return;
  }
  if (rect) rect->AnchoredPosition({home_.x, home_.y + shift});
}
