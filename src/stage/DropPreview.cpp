/*
 * Turns GameCtl's drop probe into sprites on the bed and moves the held parcel's picture onto
 * them. Refresh rebuilds the shown list from a new probe, then matches a growing pool of renderers
 * to it by index; Hide undoes both marks and picture shift. Renderers are switched off rather than
 * destroyed, so later drags reuse them.
 */
#include "stage/DropPreview.hpp"

#include "engine/Application.hpp"
#include "engine/Node.hpp"
#include "engine/SpriteRenderer.hpp"
#include "stage/GameCtl.hpp"

void DropPreview::OnWake() {
  instance = this;
}

void DropPreview::OnDisable() {
  Hide();
}

void DropPreview::Hide() {
  for (auto& weak : pool_)
    if (auto* r = weak.Get(); r && r->GetNode()->ActiveSelf()) r->GetNode()->SetActive(false);
  shown_.clear();
  if (auto* parcel = shifted_.Get()) parcel->DrawShifted({});
  shifted_ = nullptr;
}

void DropPreview::PrepareMarks(engine::Vec3 cell) {
  engine::SpriteRenderer* r = MarkRenderer(0);
  if (!r) return;
  const bool shown = r->GetNode()->ActiveSelf();
  const std::string before = r->SpritePath();
  r->GetNode()->Position(cell + engine::Vec3{0, kLift, 0});
  for (std::string_view path : {kFitSprite, kRefusedSprite, kBlockedSprite}) {
    r->SpritePath(std::string(path));
    engine::PrepareSprites(*r->GetNode());
  }
  r->SpritePath(before);
  // Renderer 0 is only borrowed, so its sprite and active state are put back; one created just now
  // is hidden while nothing is marked.
  r->GetNode()->SetActive(shown && !shown_.empty());
}

engine::SpriteRenderer* DropPreview::MarkRenderer(std::size_t index) {
  while (pool_.size() <= index) {
    engine::Node* node = engine::Node::Create("DropMark" + std::to_string(pool_.size()), GetNode());
    auto* r = node->AddComponent<engine::SpriteRenderer>();
    r->size = {2, 2};
    r->order = kOrder;
    r->overCanvases = true;  // over the parcel in the hand, which is drawn over the HUD
    pool_.emplace_back(r);
  }
  return pool_[index].Get();
}

void DropPreview::OnUpdate() {
  // The marks are only a picture: a run that draws nothing skips finding them.
  if (engine::Application::Current().DrawsFrames()) Refresh();
}

void DropPreview::Refresh() {
  auto* game = GameCtl::Instance();
  ParveloBlockCotroller* held = game ? game->currentSelBlock.Get() : nullptr;
  if (!held || held->GetNode()->IsDestroyPending() ||
      game->currentStep != ParveloGameStpe::Puzzle || !game->CurrentCar()) {
    Hide();
    return;
  }
  GameCtl::DropProbe probe = game->ProbeDrop(*held);
  // With a limit position set, a drop can be accepted with no car cell below, and its marks stay;
  // only a refused drop clear of the car hides them.
  if (!probe.overCar && !probe.accepted) {
    Hide();
    return;
  }
  shown_.clear();
  if (auto* other = shifted_.Get(); other && other != held) other->DrawShifted({});
  // The picture goes where the marks are: the cells are the same, moved as one.
  const auto pose = held->GetBlockPose();
  // Marks follow the pose's cell order, so the first pair gives the shift for all: a cell at (3.4,
  // 5, 2.2) marked at (4, 0, 2) shifts the picture by (0.6, -5, -0.2).
  engine::Vec3 shift = !pose.empty() && !probe.marks.empty() ? probe.marks.front().at - pose.front()
                                                             : engine::Vec3{};
  held->DrawShifted(shift);
  shifted_ = held;
  for (auto& cell : probe.marks) {
    Mark mark = probe.accepted ? Mark::Fit : cell.blocked ? Mark::Blocked : Mark::Refused;
    shown_.push_back({cell.at, mark});
  }
  // Runs to the end of the longer list: with 4 pooled and 3 shown the fourth is switched off; with
  // 2 pooled and 4 shown MarkRenderer adds two.
  for (std::size_t k = 0; k < pool_.size() || k < shown_.size(); ++k) {
    if (k >= shown_.size()) {
      if (auto* r = pool_[k].Get(); r && r->GetNode()->ActiveSelf()) r->GetNode()->SetActive(false);
      continue;
    }
    engine::SpriteRenderer* r = MarkRenderer(k);
    if (!r) continue;
    const Shown& s = shown_[k];
    std::string_view path = s.mark == Mark::Fit       ? kFitSprite
                            : s.mark == Mark::Blocked ? kBlockedSprite
                                                      : kRefusedSprite;
    if (r->SpritePath() != path) r->SpritePath(std::string(path));
    r->GetNode()->Position(s.at + engine::Vec3{0, kLift, 0});
    if (!r->GetNode()->ActiveSelf()) r->GetNode()->SetActive(true);
  }
}
