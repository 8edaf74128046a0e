/*
 * Plays one heart's break as a node that lives under the slot for 0.75 seconds. Play builds the
 * pictures and sets the first pose, OnUpdate adds up the time and poses again, and Finish clears
 * up. Pose works everything out from time_ alone, so a long frame skips ahead without drift. The
 * flash hangs under another node and the shaken rectangle is borrowed, so Finish must remove the
 * one and put the other back.
 */
#include "ui/HeartBreak.hpp"

#include <cmath>

#include "engine/Application.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Tween.hpp"

namespace {

constexpr float kPi = 3.14159265f;

engine::Node* Picture(const char* name, std::string_view sprite, engine::Node* parent) {
  engine::Node* node = engine::Node::Create(name, parent);
  node->Layer(parent->Layer());
  node->AddComponent<engine::RectTransform>()->FillParent();
  auto* image = node->AddComponent<engine::Image>();
  image->RaycastTarget(false);
  image->SetSprite(sprite);
  return node;
}

void Alpha(engine::Node* node, float alpha) {
  if (!node) return;
  if (auto* image = node->GetComponent<engine::Image>()) {
    engine::Color c = image->GetColor();
    // Only the alpha changes; the picture keeps its own tint.
    c.a = engine::Clamp01(alpha);
    image->SetColor(c);
  }
}

}  // namespace

HeartBreak* HeartBreak::Play(engine::Node* slot, engine::Node* flashOver, engine::Node* shake) {
  if (!slot) return nullptr;
  engine::Node* node = engine::Node::Create("HeartBreak", slot);
  node->Layer(slot->Layer());
  node->AddComponent<engine::RectTransform>()->FillParent();
  auto* heart = node->AddComponent<HeartBreak>();
  heart->cracked_ = Picture("Cracked", kCrackedSprite, node);
  heart->left_ = Picture("HalfLeft", kLeftSprite, node);
  heart->right_ = Picture("HalfRight", kRightSprite, node);
  if (flashOver) {
    engine::Node* flash = Picture("HitFlash", kFlashSprite, flashOver);
    flash->SetAsLastSibling();
    heart->flash_ = flash;
  }
  if (auto* rect = shake ? shake->GetComponent<engine::RectTransform>() : nullptr) {
    heart->shake_ = rect;
    // The resting position has to be read before Pose below moves the rectangle, since both the
    // shake and Finish work from it.
    heart->shakeFrom_ = rect->AnchoredPosition();
  }
  // Without a pose now, the cracked heart and both halves would be active together until the first
  // update.
  heart->Pose();
  return heart;
}

void HeartBreak::OnUpdate() {
  time_ += engine::Time().delta;
  if (time_ >= kSeconds) {
    Finish();
    return;
  }
  Pose();
}

void HeartBreak::Pose() {
  const float t = time_;
  const bool split = t >= kCrackSeconds;
  if (auto* cracked = cracked_.Get()) {
    cracked->SetActive(!split);
    float s = 1 + 0.35f * engine::ApplyEase(engine::Ease::OutQuad, t / kCrackSeconds);
    cracked->LocalScale({s, s, 1});
  }
  // u runs from 0 at the split to 1 at the end. At 0.45 s it is 0.5: the left half is at (-23,
  // -28.5), turned 20 degrees, at scale 1.2 and alpha 0.75. The 18 * u term gives a small hop
  // before the fall.
  const float u = split ? (t - kCrackSeconds) / (kSeconds - kCrackSeconds) : 0;
  for (int side : {-1, 1}) {
    engine::Node* half = (side < 0 ? left_ : right_).Get();
    if (!half) continue;
    half->SetActive(split);
    if (auto* rect = half->GetComponent<engine::RectTransform>())
      rect->AnchoredPosition({side * 46 * u, -150 * u * u + 18 * u});
    half->LocalEuler({0, 0, -side * 40 * u});
    half->LocalScale({1.3f - 0.2f * u, 1.3f - 0.2f * u, 1});
    Alpha(half, 1 - u * u);
  }
  if (auto* flash = flash_.Get()) {
    flash->SetActive(t < kFlashSeconds);
    Alpha(flash, 0.9f * (1 - engine::ApplyEase(engine::Ease::OutQuad, t / kFlashSeconds)));
  }
  if (auto* rect = shake_.Get()) {
    // The swing fades evenly, 14 units at first and 0 from 0.35 s on, so the bar ends exactly on
    // its resting position.
    float k = t < kShakeSeconds ? 1 - t / kShakeSeconds : 0;
    rect->AnchoredPosition(shakeFrom_ + engine::Vec2{14 * k * std::sin(t * 2 * kPi * 9), 0});
  }
}

void HeartBreak::Finish() {
  // Reached both when the time is up and from OnDisable, so a second call must do nothing.
  if (done_) return;
  done_ = true;
  if (auto* rect = shake_.Get()) rect->AnchoredPosition(shakeFrom_);
  if (auto* flash = flash_.Get()) flash->Destroy();
  GetNode()->Destroy();
}
