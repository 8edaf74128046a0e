/*
 * Fills a chapter's panel with stage buttons. The chapter's stage ids are walked in order, the
 * index of each gives the name of a point in the panel, and a button loaded from the template for
 * that point is told its stage. A missing point or a template without a StageSlot is logged and
 * skipped, so the returned list can be shorter than the chapter's, and its indexes need not match
 * the stage order.
 */
#include "ui/StageGroup.hpp"

#include "data/ChapterTools.hpp"
#include "data/Constances.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "ui/StageSlot.hpp"

void StageGroup::Fields(engine::FieldVisitor& v) {
  v("groupID", groupID);
  v("pointContainer", pointContainer);
  v("con_PointBase", con_PointBase);
}

std::string StageGroup::PointName(std::size_t index) const {
  std::string number = std::to_string(index + 1);
  return con_PointBase + (index + 1 <= 9 ? "0" + number : number);
}

std::vector<engine::Weak<StageSlot>> StageGroup::InitGroupData(std::int32_t id) {
  groupID = id;
  FindUIBeforeWake();  // a chapter may be built while the menu is still switching on
  std::vector<engine::Weak<StageSlot>> slots;
  const ChapterItem* chapter = ChapterTools::Instance().GetChapterItem(id);
  if (!chapter) {
    engine::log::Error("StageGroup: chapter " + std::to_string(id) +
                       " is not in the chapter table");
    return slots;
  }
  for (std::size_t i = 0; i < chapter->stageIdValues.size(); ++i) {
    std::string point = PointName(i);
    engine::Node* container = GetSavedComponent<engine::Node>(point);
    if (!container) {
      engine::log::Error("StageGroup: the panel of chapter " + std::to_string(id) +
                         " has no point \"" + point + "\"; stage " +
                         std::to_string(chapter->stageIdValues[i]) + " is left off the map");
      continue;
    }
    engine::Node* node = net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(
        Constances::StageSlotPrefabPath, container);
    auto* slot = node ? node->GetComponent<StageSlot>() : nullptr;
    if (!slot) {
      engine::log::Error("StageGroup: the template " +
                         std::string(Constances::StageSlotPrefabPath) + " gives no StageSlot");
      // A node that loaded but has no StageSlot is destroyed, or it would stay behind as a button
      // without a stage.
      if (node) node->Destroy();
      continue;
    }
    slot->SetSlotData(chapter->stageIdValues[i]);
    slots.emplace_back(slot);
  }
  return slots;
}
