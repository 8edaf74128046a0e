// One load cell of a car: its place in the layout grid, whether a parcel covers
// it, and its picture on the descendant "BlockImage". The cell's collider (layer
// "Car") sits on a child node, so a ray's hit node has the cell as its parent.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/SpriteRenderer.hpp"

struct ParveloCarItemData {
  bool isLock = false;
  std::string blockSpritePath;
  std::int32_t i = 0;
  std::int32_t j = 0;
};

class ParveloCarItem : public engine::Component {
 public:
  std::int32_t i = 0;
  std::int32_t j = 0;
  bool isUsed = false;
  engine::Weak<engine::SpriteRenderer> blockRender;

  void InitCarItem(const ParveloCarItemData& itemData);
  // Shows "Texture/UI/BlockBGSel" when isSel, else "Texture/UI/BlockBGUnSel".
  void ChangeBlockType(bool isSel);

 protected:
  void OnWake() override;
};
