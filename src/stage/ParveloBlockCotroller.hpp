// A parcel in play: the component on the parcel's scene object. It builds one
// cell object per occupied place of the shape's grid (2 units apart), draws the
// picture over the shape, and knows the parcel's id, saved position and state.
//
// Cell (i, j) of a grid of isize rows and jsize columns sits at the local
// position (2 (j - jsize/2), 0, 2 (isize/2 - i)) inside "BlockItemContainer"
// (integer halves): columns grow toward +x, rows toward -z.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/SpriteRenderer.hpp"
#include "engine/Tween.hpp"
#include "stage/ParveloBlock.hpp"
#include "stage/ParveloBlockItem.hpp"

class ParveloBlockCotroller : public engine::Component {
 public:
  static constexpr float kCellPitch = 2;

  std::int32_t id = 0;
  bool isToolBlock = false;
  engine::Vec3 savedPosition;
  std::int32_t blockID = 0;
  std::int32_t picIndex = 0;  // which picture of its shape it shows
  std::int32_t ir = 0;  // not used
  std::int32_t jr = 0;  // not used
  CellGrid islandData;
  std::int32_t isize = 0;
  std::int32_t jsize = 0;
  std::vector<engine::Weak<ParveloBlockItem>> blockItems;    // row-major order
  float InitLsLandPositionYSecond = 0;                       // not used
  engine::Weak<engine::SpriteRenderer> blockSpriteRenderer;  // on "BlockImg"
  engine::Weak<engine::Node> blockItemsContainer;            // "BlockItemContainer"
  bool isInCar = false;
  bool isOut = false;
  bool isErrorBlock = false;
  engine::Weak<engine::Node> effectObj;

  // The saved position: the parcel's resting place in a car. Writing it also
  // moves the parcel's node to that world position.
  engine::Vec3 Position() const { return savedPosition; }
  void Position(engine::Vec3 value);
  // Where it rests in its car, in the car's parcel container: kept while it is lifted
  // off, so that it goes back onto its own cells even when the car has moved since it
  // was laid down (it drove in or off meanwhile).
  engine::Vec3 restLocal;
  // That place in the world now; the saved position when it lies in no car.
  engine::Vec3 RestPosition() const;
  // Average of the cells' world positions.
  engine::Vec3 BlocksCenter() const;
  // Average of the cells' local positions inside the cell container.
  engine::Vec3 BlocksLocalCenter() const;
  // Centre of the cells' bounding rectangle on the ground plane (y = 0).
  engine::Vec3 ImageCenter() const;
  std::int32_t BlockSize() const { return static_cast<std::int32_t>(blockItems.size()); }

  void InitBlock(const ParveloBlockData& data);
  void ChangeBlockData(const ParveloBlockData& data);
  void CreateParveloIslandItem(std::int32_t i, std::int32_t j);
  void CreateBlockImg(const std::string& imagePath);
  // World positions of the cells, in cell order.
  std::vector<engine::Vec3> GetBlockPose() const;
  void ShowPuzzleEffect();
  void LoadFishBlock(std::int32_t itemID);

  // Looks only, on the picture (the cells and the node stay where the rules put
  // them): after a snap the picture settles onto the bed with a small squash;
  // while a refused parcel flies back it shakes, tinted red; forbidden goods
  // landing on the car flash red twice.
  static constexpr float kSettleSeconds = 0.12f;
  static constexpr float kHitSeconds = 0.45f;
  void PlaySettle();
  void PlayRefused(float seconds);
  void PlayHit();
  // Draws the picture moved by `shift` on the ground plane from the parcel's
  // place (the parcel in the hand drawn on the cells its drop would take);
  // a zero shift draws it in place again.
  void DrawShifted(engine::Vec3 shift);

  // Local position of cell (i, j) of a grid of isize x jsize inside its container.
  static engine::Vec3 CellPosition(std::int32_t i, std::int32_t j, std::int32_t isize,
                                   std::int32_t jsize);

 protected:
  void OnWake() override;
  void OnUpdate() override;

 private:
  // The picked parcel's shadow: the picture in dark, kept on the ground under it.
  engine::Weak<engine::SpriteRenderer> shadow_;
  // The picture's colour, scale and place when no look is running.
  engine::Color pictureColor_ = engine::Color::White();
  engine::Vec3 pictureScale_{1, 1, 1};
  engine::Vec3 picturePlace_;
  engine::Vec3 drawShift_;
  engine::TweenHandle settle_, tint_;
  bool drawnOverHud_ = false;
  void Tint(float seconds, engine::Color red, std::function<float(float)> redness,
            std::function<float(float)> shake);
};
