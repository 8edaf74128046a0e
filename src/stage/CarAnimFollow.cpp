/*
 * Converts the HUD body's canvas offset to world units and places the car container there, on
 * frames in which game time runs. Separately, FitTo measures a car's cells and lays out chassis,
 * cab and wheels around them. Both work relative to the container, so the body can be fitted
 * wherever the drive has taken it.
 */
#include "stage/CarAnimFollow.hpp"

#include <algorithm>
#include <limits>

#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Canvas.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/SpriteRenderer.hpp"
#include "stage/ParveloCar.hpp"
#include "stage/StageHud.hpp"

void CarAnimFollow::Fields(engine::FieldVisitor& v) {
  v("margin", margin);
  v("cabLength", cabLength);
}

void CarAnimFollow::OnWake() {
  instance = this;
}

void CarAnimFollow::OnUpdate() {
  // While game time stands the car stays where its motion left it.
  if (!(engine::Time().delta > 0)) return;
  auto* hud = StageHud::Current();
  auto* anim = hud ? hud->CarAnimator() : nullptr;
  if (!anim || !anim->GetNode()->ActiveInHierarchy()) return;
  engine::Node* body = anim->GetNode()->Find("Body");
  auto* camera = engine::Camera::Main();
  if (!body || !camera) return;
  auto screen = engine::Application::Current().GetPlatform().Screen();
  engine::Vec2 size{static_cast<float>(screen.width), static_cast<float>(screen.height)};
  // Canvas units per world unit: 100 screen pixels per unit with a canvas scale of 2 gives 50, so
  // a body offset of 500 puts the container 10 units out.
  float canvasPerUnit = camera->PixelsPerUnitAt(0, size) / engine::CurrentCanvasFit().scale;
  if (!(canvasPerUnit > 0)) return;
  engine::Vec3 offset = body->LocalPosition();
  GetNode()->LocalPosition({offset.x / canvasPerUnit, 0, offset.y / canvasPerUnit});
}

void CarAnimFollow::FitTo(const ParveloCar* car) {
  engine::Node* carBody = GetNode()->Find("CarBody");
  if (!car || !carBody) return;
  float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
  float minZ = minX, maxZ = maxX;
  bool any = false;
  // Cells are measured from the container, so its current drive offset drops out of the bounds.
  engine::Vec3 origin = GetNode()->Position();
  for (auto& item : car->parveloBlockItems)
    if (auto* cell = item.Get()) {
      engine::Vec3 p = cell->GetNode()->Position() - origin;
      minX = std::min(minX, p.x - 1);
      maxX = std::max(maxX, p.x + 1);
      minZ = std::min(minZ, p.z - 1);
      maxZ = std::max(maxZ, p.z + 1);
      any = true;
    }
  if (!any) return;
  const float width = maxX - minX + 2 * margin, depth = maxZ - minZ + 2 * margin;
  const engine::Vec3 center{(minX + maxX) / 2, 0, (minZ + maxZ) / 2};
  auto place = [&](const char* path, engine::Vec3 at, engine::Vec2 size) {
    engine::Node* node = carBody->Find(path);
    if (!node) return;
    engine::Vec3 local = node->LocalPosition();
    node->LocalPosition({at.x, local.y, at.z});
    if (auto* sprite = node->GetComponent<engine::SpriteRenderer>()) sprite->size = size;
  };
  place("Chassis", center, {width, depth});
  const float front = center.x + width / 2;
  const float cabDepth = std::min(depth, 9.0f);
  // With cell centres from x -3 to 3 the bounds are -4 to 4, and the default margin makes the
  // width 9.2 and front 4.6; a cab 4 long is centred at 6.4 and overlaps the chassis by 0.2.
  place("Cab", {front + cabLength / 2 - 0.2f, 0, center.z}, {cabLength, cabDepth});
  const float wheelX[] = {minX + 2.5f, maxX - 1.5f};
  int k = 1;
  for (float x : wheelX)
    for (float z : {center.z + depth / 2, center.z - depth / 2}) {
      std::string name = "Wheel" + std::to_string(k++);
      place(name.c_str(), {x, 0, z}, {2.4f, 1.1f});
    }
}
