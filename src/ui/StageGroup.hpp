// The panel of one chapter on the stage map: a stage button at each of its points
// "con_Point01", "con_Point02", ... (two digits up to 9, then 10, 11, ...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Object.hpp"
#include "framework/UIBase.hpp"

class StageSlot;

class StageGroup : public net::quillfen::UIBase {
 public:
  std::int32_t groupID = 0;  // the chapter id
  std::vector<engine::Weak<engine::Node>> pointContainer;
  std::string con_PointBase = "con_Point";

  // Builds a button for each stage of chapter `id`, in the chapter's order.
  std::vector<engine::Weak<StageSlot>> InitGroupData(std::int32_t id);
  // "con_Point01" for index 0, ... "con_Point10" for index 9.
  std::string PointName(std::size_t index) const;

  void Fields(engine::FieldVisitor& v) override;
};
