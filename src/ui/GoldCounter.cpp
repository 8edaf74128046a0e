/*
 * Shows a gold amount and animates increases. Attach supplies the label and coin icon, then Show
 * either writes the amount at once or sends coins flying to the icon while a tween counts the
 * label up. shown_ is the number last written, target_ the amount last asked for.
 */
#include "ui/GoldCounter.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/RectTransform.hpp"
#include "framework/GoldFormatTools.hpp"

void GoldCounter::Attach(engine::Text* label, engine::Node* coin) {
  label_ = label;
  coin_ = coin;
}

void GoldCounter::Write(std::int64_t gold) {
  shown_ = gold;
  if (auto* label = label_.Get())
    label->SetText(net::quillfen::GoldFormatTools::Instance().GetNumberFormat(gold));
}

float GoldCounter::SecondsLeft() const {
  return count_.IsActive() ? countLeft_ : 0.0f;
}

void GoldCounter::Show(std::int64_t gold, bool seen) {
  if (!label_ || !seen) {
    // Nobody sees the counter: the label keeps what the player last saw.
    target_ = gold;
    // shown_ is left alone, so the next visible Show can count up from the old number.
    return;
  }
  // The same amount again while it counts up: the count goes on.
  if (gold == target_ && count_.IsActive()) return;
  // A negative shown_ means there is no amount to count from, so the new one is written directly,
  // as is a decrease.
  const bool grew = shown_ >= 0 && gold > shown_;
  const std::int64_t from = shown_;
  target_ = gold;
  // The old tween must stop first, or two would write to the label. The new one starts from the
  // number now displayed.
  count_.Kill();
  if (!grew) {
    Write(gold);
    return;
  }
  FlyCoins();
  // The number counts up once the first coins land.
  auto* self = this;
  engine::Weak<engine::Text> alive = label_;
  constexpr float kTotal = kCountSeconds + kFlightSeconds;
  countLeft_ = kTotal;
  count_ = engine::Tweens::Float(
      0, 1, kTotal,
      [self, alive, from, gold](float t) {
        // Checked before self is touched, so nothing is written once the label is gone.
        if (!alive) return;
        self->countLeft_ = (1 - t) * kTotal;
        // k stays 0 during the flight time, then rises to 1. Going from 100 to 150, k = 0.5 shows
        // 125.
        float k = std::clamp((t * kTotal - kFlightSeconds) / kCountSeconds, 0.0f, 1.0f);
        self->Write(from +
                    static_cast<std::int64_t>(std::llround(static_cast<double>(gold - from) * k)));
      },
      engine::Ease::Linear);
}

void GoldCounter::FlyCoins() {
  auto* coin = coin_.Get();
  auto* image = coin ? coin->GetComponent<engine::Image>() : nullptr;
  auto* rect = coin ? coin->GetComponent<engine::RectTransform>() : nullptr;
  engine::Node* root = coin;
  // Climbs to the topmost ancestor that still has a RectTransform, and the flying coins become its
  // children.
  while (root && root->Parent() && root->Parent()->GetComponent<engine::RectTransform>())
    root = root->Parent();
  if (!image || !rect || !root) return;
  auto corners = rect->WorldCorners();
  const engine::Vec2 to2 = (corners[0] + corners[2]) * 0.5f;
  const engine::Vec3 to{to2.x, to2.y, 0};
  const engine::Vec3 from{540, 960, 0};
  for (int i = 0; i < kCoins; ++i) {
    engine::Node* flying = engine::Node::Create("FlyingCoin", root);
    auto* r = flying->AddComponent<engine::RectTransform>();
    r->Anchors({0, 0}, {0, 0});
    r->SizeDelta({80, 80});
    auto* picture = flying->AddComponent<engine::Image>();
    picture->SetSprite(image->GetSprite());
    picture->RaycastTarget(false);
    const float spread = static_cast<float>(i - kCoins / 2);
    flying->Position(from + engine::Vec3{spread * 46, std::abs(spread) * -22, 0});
    // Later coins fly longer, so they land one after another: coin 0 takes 0.7 of kFlightSeconds,
    // coin 4 all of it.
    const float seconds = kFlightSeconds * (0.7f + 0.075f * static_cast<float>(i));
    engine::Weak<engine::Node> gone(flying);
    // The weak handle covers a coin removed before its flight ends.
    engine::Tweens::MoveWorld(flying, to, seconds, engine::Ease::InQuad).OnComplete([gone] {
      if (auto* n = gone.Get()) n->Destroy();
    });
  }
}
