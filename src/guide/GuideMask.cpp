/*
 * Gives the image a material of its own on waking, then writes the circle's centre and radius into
 * that copy on enabling and on each update.
 */
#include "guide/GuideMask.hpp"

#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Widgets.hpp"

void GuideMask::Fields(engine::FieldVisitor& v) {
  v("isCtl", isCtl);
  v("x", x);
  v("y", y);
  v("slider", slider);
}

void GuideMask::OnWake() {
  auto* image = GetNode()->GetComponent<engine::Image>();
  std::shared_ptr<engine::Material> shared = image ? image->GetMaterial() : nullptr;
  if (!shared) {
    engine::log::Error("GuideMask: \"" + GetNode()->Name() + "\" has no image with a material");
    return;
  }
  imageMask = std::make_shared<engine::Material>(*shared);
  image->SetMaterial(imageMask);
}

void GuideMask::OnEnable() {
  Apply();
}

void GuideMask::OnUpdate() {
  Apply();
}

void GuideMask::Apply() {
  // imageMask stays null when OnWake found no material, so such a mask does nothing here.
  if (!isCtl || !imageMask) return;
  imageMask->vectors["_Center"] = {x, y, 0, 0};
  imageMask->floats["_Silder"] = slider;
}
