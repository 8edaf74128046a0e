/*
 * Draws a belt from a fixed set of slats that wrap around. OnWake creates them, OnUpdate advances
 * travel_ at the speed of the parcel icons, and Place derives each slat's position, visibility and
 * opacity from travel_ alone.
 */
#include "ui/ConveyorBelt.hpp"

#include <algorithm>
#include <cmath>

#include "engine/Application.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Widgets.hpp"
#include "stage/GameCtl.hpp"
#include "ui/StageUI.hpp"

void ConveyorBelt::Fields(engine::FieldVisitor& v) {
  v("slatSprite", slatSprite);
  v("pitch", pitch);
  v("inset", inset);
  v("fade", fade);
  v("slatWidth", slatWidth);
  v("slatHeight", slatHeight);
}

void ConveyorBelt::OnWake() {
  auto* belt = GetNode()->GetComponent<engine::RectTransform>();
  if (!belt || !(pitch > 0)) return;
  float length = belt->Size().x - 2 * inset;
  // Rounded up so that the slats cover the whole length: a belt 900 wide with inset 24 has 852 to
  // fill, and 852 / 80 gives 11 slats, one turn being 880.
  int count = static_cast<int>(std::ceil(length / pitch));
  for (int k = 0; k < count; ++k) {
    engine::Node* node = engine::Node::Create("Slat" + std::to_string(k), GetNode());
    node->Layer(GetNode()->Layer());
    auto* rect = node->AddComponent<engine::RectTransform>();
    rect->Anchors({0, 0.5f}, {0, 0.5f});
    rect->SizeDelta({slatWidth, slatHeight});
    auto* image = node->AddComponent<engine::Image>();
    image->RaycastTarget(false);
    image->SetSprite(slatSprite);
    slats_.emplace_back(rect);
  }
  Place();
}

float ConveyorBelt::Speed() const {
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  if (!game || !hud || !(game->moveTime > 0)) return 0;
  if (game->currentStep != ParveloGameStpe::Puzzle &&
      game->currentStep != ParveloGameStpe::BlockAutoMove)
    return 0;
  // The sign gives the direction: negative when the end point lies left of the start.
  return (hud->endPos.x - hud->startPos.x) / game->moveTime;
}

void ConveyorBelt::OnUpdate() {
  float speed = Speed();
  if (speed == 0) return;
  travel_ += speed * engine::Time().delta;
  // Kept small: one whole turn of the slats changes nothing on screen.
  float turn = pitch * static_cast<float>(slats_.size());
  if (turn > 0) travel_ = std::fmod(travel_, turn);
  // Only a picture: a run that draws nothing moves the slats no further.
  if (engine::Application::Current().DrawsFrames()) Place();
}

void ConveyorBelt::Place() {
  auto* belt = GetNode()->GetComponent<engine::RectTransform>();
  if (!belt || slats_.empty()) return;
  const float length = belt->Size().x - 2 * inset;
  const float turn = pitch * static_cast<float>(slats_.size());
  for (std::size_t k = 0; k < slats_.size(); ++k) {
    auto* rect = slats_[k].Get();
    if (!rect) continue;
    float along = std::fmod(travel_ + pitch * static_cast<float>(k), turn);
    // fmod keeps the sign of its first argument, so a leftward belt needs this: -100 with a turn
    // of 880 becomes 780.
    if (along < 0) along += turn;
    // A turn can be longer than the belt. With length 852 and turn 880, a slat at 860 is hidden
    // until it wraps round.
    bool shown = along <= length;
    rect->GetNode()->SetActive(shown);
    if (!shown) continue;
    rect->AnchoredPosition({inset + along, 0});
    float edge = std::min(along, length - along);
    if (auto* image = rect->GetNode()->GetComponent<engine::Image>()) {
      engine::Color c = image->GetColor();
      // With fade 48, a slat 12 from the nearer end gets alpha 0.25; a fade of 0 keeps slats
      // opaque and avoids the division.
      c.a = fade > 0 ? engine::Clamp01(edge / fade) : 1;
      image->SetColor(c);
    }
  }
}
