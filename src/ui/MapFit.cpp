#include "ui/MapFit.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"

void MapFit::Fields(engine::FieldVisitor& v) {
  v("art", art);
  v("roadIn", roadIn);
  v("roadOut", roadOut);
  v("bandLow", bandLow);
  v("bandHigh", bandHigh);
}

namespace {

// Stretches a road piece between two heights of its parent, counted from the
// parent's middle (negative: below it) and clamped to the parent's edge.
void Span(engine::Node* piece, bool below, float reach) {
  auto* rect = piece ? piece->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return;
  engine::Vec2 min = rect->OffsetMin(), max = rect->OffsetMax();
  if (below) {
    rect->Anchors({rect->AnchorMin().x, 0}, {rect->AnchorMax().x, 0.5f});
    rect->OffsetMin({min.x, 0});
    rect->OffsetMax({max.x, -reach});
  } else {
    rect->Anchors({rect->AnchorMin().x, 0.5f}, {rect->AnchorMax().x, 1});
    rect->OffsetMin({min.x, reach});
    rect->OffsetMax({max.x, 0});
  }
}

}  // namespace

void MapFit::Fit() {
  auto* own = GetNode()->GetComponent<engine::RectTransform>();
  auto* picture = art.Get();
  auto* pictureRect = picture ? picture->GetComponent<engine::RectTransform>() : nullptr;
  if (!own || !pictureRect) return;
  const float room = own->Size().y;
  if (room == fittedHeight) return;
  fittedHeight = room;
  const float height = pictureRect->Size().y;
  artScale = height > 0 && room > 0 ? std::min(1.0f, room / height) : 1.0f;
  picture->LocalScale({artScale, artScale, 1});
  // The pieces reach 2 units into the picture, under its own road, so no seam shows.
  const float half = height * artScale / 2 - 2;
  const bool roomLeft = room / 2 > half + 4;
  for (auto [piece, below] : {std::pair{roadIn.Get(), true}, std::pair{roadOut.Get(), false}}) {
    if (!piece) continue;
    piece->SetActive(roomLeft);
    if (roomLeft) Span(piece, below, half);
  }
  const float band = room / 2 - height * artScale / 2;
  for (auto* scenery : {bandLow.Get(), bandHigh.Get()}) {
    auto* rect = scenery ? scenery->GetComponent<engine::RectTransform>() : nullptr;
    if (rect) scenery->SetActive(band >= rect->Size().y + std::abs(rect->AnchoredPosition().y));
  }
}
