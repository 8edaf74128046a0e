// The highlight of a tutorial step: a dimmed screen with a clear circle. Sits on
// an image whose material draws the dim overlay in the image's colour with a
// hole at "_Center" (x, y: 0..1 from the image's left and bottom edges) of radius
// "_Silder" (a fraction of the image's width). The values are editor fields and
// may be driven by an animation; they are written as the mask is switched on (so
// the first frame of a step already shows its circle) and every frame after;
// nothing is written while isCtl is false.
#pragma once

#include <memory>

#include "engine/Component.hpp"
#include "engine/Resources.hpp"

class GuideMask : public engine::Component {
 public:
  bool isCtl = true;
  float x = 0.5f;
  float y = 0.5f;
  float slider = 0;
  // The image's material: a copy of its own, so that two masks never share values.
  std::shared_ptr<engine::Material> imageMask;

  void Fields(engine::FieldVisitor& v) override;
  // Writes the circle into the material now (while isCtl is true).
  void Apply();

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnUpdate() override;
};
