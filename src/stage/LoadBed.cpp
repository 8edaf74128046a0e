/*
 * Turns the live scene and the shape tables into whole-number cells for the packing solver. World
 * positions, local positions and table layouts pass through CellOf, so beds and pieces share one
 * lattice on which neighbouring parcel cells are 2 apart. The results are snapshots: a parcel
 * moved afterwards needs a new call.
 */
#include "stage/LoadBed.hpp"

#include <cmath>

#include "data/BaseBlockDataTools.hpp"
#include "data/StageTools.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloStageSceneMgr.hpp"

namespace stage {

namespace {

// The cells of a shape relative to its parcel node, as the parcel lays them out.
std::vector<packing::Cell> ShapeCells(const CellGrid& grid) {
  std::vector<packing::Cell> cells;
  auto isize = static_cast<std::int32_t>(grid.size());
  // The first row sets the width used for centring, while each row is walked to its own length.
  auto jsize = isize ? static_cast<std::int32_t>(grid.front().size()) : 0;
  for (std::int32_t i = 0; i < isize; ++i)
    for (std::int32_t j = 0;
         j < static_cast<std::int32_t>(grid[static_cast<std::size_t>(i)].size()); ++j)
      if (grid[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] == 1)
        cells.push_back(CellOf(ParveloBlockCotroller::CellPosition(i, j, isize, jsize)));
  return cells;
}

}  // namespace

// Rounding absorbs float noise: 3.9998 and 4.0001 both give 4, where truncation would give 3 and
// 4.
packing::Cell CellOf(engine::Vec3 p) {
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.z))};
}

packing::Bed CurrentBed(const GameCtl& game) {
  ParveloCar* car = game.CurrentCar();
  if (!car) return {};
  std::vector<packing::Cell> cells, covered;
  for (auto& item : car->parveloBlockItems)
    if (auto* cell = item.Get()) cells.push_back(CellOf(cell->GetNode()->Position()));
  if (auto* scene = ParveloStageSceneMgr::Instance())
    for (auto& entry : scene->currentBlocks) {
      auto* parcel = entry.Get();
      // A parcel that has left the registry's reach or lies in another car must not cover cells
      // here.
      if (!parcel || !parcel->isInCar || !parcel->GetNode()->IsChildOf(car->GetNode())) continue;
      if (parcel == game.currentSelBlock.Get()) continue;
      for (const engine::Vec3& p : parcel->GetBlockPose()) covered.push_back(CellOf(p));
    }
  return packing::BedOf(cells, covered);
}

packing::Piece PieceOf(const ParveloBlockCotroller& parcel) {
  std::vector<packing::Cell> shape;
  for (auto& item : parcel.blockItems)
    if (auto* cell = item.Get()) shape.push_back(CellOf(cell->GetNode()->LocalPosition()));
  return packing::PieceOf(shape);
}

std::vector<packing::Piece> StagePieces(const StageItem& stage) {
  std::vector<packing::Piece> pool;
  // Ids without a table row are skipped and repeated ids stay repeated, so positions in the pool
  // need not match blockIDArr.
  for (auto id : stage.blockIDArr)
    if (const auto* shape = BaseBlockDataTools::Instance().GetBaseBlockDataItem(id))
      pool.push_back(packing::PieceOf(ShapeCells(shape->BlockDataList)));
  return pool;
}

}  // namespace stage
