// One cell of a parcel: its row and column in the shape's grid, and the cell
// background drawn under the parcel's picture.
#pragma once

#include <cstdint>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/SpriteRenderer.hpp"

class ParveloBlockItem : public engine::Component {
 public:
  std::int32_t i = 0;
  std::int32_t j = 0;
  // Sprite renderer of the descendant "BlockItemSprite".
  engine::Weak<engine::SpriteRenderer> BlockItemSprite;

  void SetIJ(std::int32_t row, std::int32_t column) {
    i = row;
    j = column;
  }

 protected:
  void OnWake() override;
};
