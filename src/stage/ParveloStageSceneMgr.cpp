/*
 * Keeps the list of parcels on the stage and the three places where new ones appear. Parcels are
 * added by their creator, found by id, and leave the list when they are removed or the stage is
 * cleared, which also destroys their nodes. Entries can outlive their parcel, so the loops check
 * each one for null before using it.
 */
#include "stage/ParveloStageSceneMgr.hpp"

#include <algorithm>
#include <string>

#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;

void ParveloStageSceneMgr::Fields(engine::FieldVisitor& v) {
  v("BlocksContainer", BlocksContainer);
  v("CarMapContainer", CarMapContainer);
}

void ParveloStageSceneMgr::OnWake() {
  instance = this;
  blockShowPos.clear();
  for (int k = 1; k <= 3; ++k) {
    std::string name = "BlockShowPos" + std::to_string(k);
    engine::Node* node = GetNode()->FindDeep(name);
    if (!node)
      engine::log::Error("ParveloStageSceneMgr: no \"" + name + "\" below " + GetNode()->Name());
    // A missing node is stored as an empty entry to keep the indices aligned: index 2 still means
    // BlockShowPos3 when BlockShowPos2 is absent.
    blockShowPos.emplace_back(node);
  }
}

void ParveloStageSceneMgr::OnEnable() {
  EventCenter::Instance().AddListener(
      EventKey::ClearStage, Listener(this, &ParveloStageSceneMgr::ClearParveloBlockCotrollers));
}

void ParveloStageSceneMgr::OnDisable() {
  // Built from the same object and method as in OnEnable; the two must be changed together.
  EventCenter::Instance().RemoveListener(
      EventKey::ClearStage, Listener(this, &ParveloStageSceneMgr::ClearParveloBlockCotrollers));
}

void ParveloStageSceneMgr::AddParveloBlockCotroller(ParveloBlockCotroller* cotroller) {
  // Duplicates are not checked: a parcel added twice would count twice in GetBlockItemNum, and
  // removing it would erase one entry.
  currentBlocks.emplace_back(cotroller);
}

ParveloBlockCotroller* ParveloStageSceneMgr::GetParveloBlockCotroller(std::int32_t id) const {
  for (auto& entry : currentBlocks)
    if (auto* c = entry.Get(); c && c->id == id) return c;
  return nullptr;
}

void ParveloStageSceneMgr::RemoveParveloBlockCotroller(std::int32_t id) {
  if (auto* c = GetParveloBlockCotroller(id)) RemoveParveloBlockCotroller(c);
}

void ParveloStageSceneMgr::RemoveParveloBlockCotroller(ParveloBlockCotroller* cotroller) {
  if (!cotroller) return;
  auto it = std::find_if(currentBlocks.begin(), currentBlocks.end(),
                         [&](const auto& entry) { return entry.Get() == cotroller; });
  if (it != currentBlocks.end()) currentBlocks.erase(it);
  // Runs even when the parcel was not in the list, so the node is destroyed either way.
  cotroller->GetNode()->Destroy();
}

void ParveloStageSceneMgr::ClearParveloBlockCotrollers() {
  for (auto& entry : currentBlocks)
    if (auto* c = entry.Get()) c->GetNode()->Destroy();
  currentBlocks.clear();
}

// Index 0 is BlockShowPos1. A bad index raises an assertion and, like a missing node, yields the
// zero vector.
engine::Vec3 ParveloStageSceneMgr::GetBlockStartPos(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(blockShowPos.size())) {
    engine::AssertFailed("GetBlockStartPos: index " + std::to_string(index) + " out of range");
    return {};
  }
  auto* node = blockShowPos[static_cast<std::size_t>(index)].Get();
  return node ? node->Position() : engine::Vec3{};
}

// Counts cells, not parcels: with parcels of 3 and 4 cells in the car and one of 5 outside, the
// result is 7.
std::int32_t ParveloStageSceneMgr::GetBlockItemNum() const {
  std::int32_t n = 0;
  for (auto& entry : currentBlocks)
    if (auto* c = entry.Get(); c && c->isInCar) n += c->BlockSize();
  return n;
}

void ParveloStageSceneMgr::ShowBlockEffect() {
  for (auto& entry : currentBlocks)
    if (auto* c = entry.Get(); c && c->isInCar) c->ShowPuzzleEffect();
}
