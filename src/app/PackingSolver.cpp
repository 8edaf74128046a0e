#include "app/PackingSolver.hpp"

#include <algorithm>
#include <utility>

#include "engine/Node.hpp"
#include "packing/Packing.hpp"
#include "stage/GameCtl.hpp"
#include "stage/LoadBed.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/ParveloBlockUI.hpp"
#include "ui/StageUI.hpp"

namespace app {

namespace {

// A grid's cells as the packing unit takes them: two units a cell, x for columns and z
// for rows, so that the node of a shape grid sits at its top-left corner.
std::vector<packing::Cell> CellsOf(const CellGrid& grid, int value) {
  std::vector<packing::Cell> cells;
  for (std::size_t i = 0; i < grid.size(); ++i)
    for (std::size_t j = 0; j < grid[i].size(); ++j)
      if (grid[i][j] == value) cells.push_back({2 * static_cast<int>(j), 2 * static_cast<int>(i)});
  return cells;
}

}  // namespace

std::optional<PackingSpot> BestPackingSpot(const CellGrid& bedGrid, const CellGrid& shape,
                                           const std::vector<CellGrid>& poolGrids,
                                           const std::vector<CellGrid>& behindGrids) {
  // Every cell of the grid is on the bed; those not free count as covered.
  std::vector<packing::Cell> cells, covered;
  for (std::size_t i = 0; i < bedGrid.size(); ++i)
    for (std::size_t j = 0; j < bedGrid[i].size(); ++j) {
      if (bedGrid[i][j] == 0) continue;
      packing::Cell cell{2 * static_cast<int>(j), 2 * static_cast<int>(i)};
      cells.push_back(cell);
      if (bedGrid[i][j] != 1) covered.push_back(cell);
    }
  packing::Bed bed = packing::BedOf(cells, covered);
  packing::Piece piece = packing::PieceOf(CellsOf(shape, 1));
  if (!piece.mask || !bed.Valid()) return std::nullopt;
  std::vector<packing::Piece> pool, behind;
  for (auto& g : poolGrids) pool.push_back(packing::PieceOf(CellsOf(g, 1)));
  for (auto& g : behindGrids) behind.push_back(packing::PieceOf(CellsOf(g, 1)));
  auto place = packing::BestPlacement(piece, bed, pool, behind);
  if (!place) return std::nullopt;
  return PackingSpot{place->node.second / 2, place->node.first / 2};
}

std::optional<engine::Vec3> BestPlaceOnCar(const ParveloBlockCotroller& parcel) {
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!game || !game->currentStageData || !hud || !scene) return std::nullopt;
  packing::Bed bed = stage::CurrentBed(*game);
  if (!bed.free) return std::nullopt;
  // The other normal parcels on the belt, the one leaving first first.
  std::vector<std::pair<float, packing::Piece>> belt;
  for (auto& weak : hud->uiItems) {
    ParveloBlockUI* icon = weak.Get();
    if (!icon || icon->id == parcel.id) continue;
    ParveloBlockCotroller* other = scene->GetParveloBlockCotroller(icon->id);
    if (!other || other->isInCar || other->isErrorBlock) continue;
    belt.push_back({hud->endPos.x - icon->GetNode()->Position().x, stage::PieceOf(*other)});
  }
  std::stable_sort(belt.begin(), belt.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<packing::Piece> others;
  for (auto& entry : belt) others.push_back(entry.second);
  auto place = packing::BestPlacement(stage::PieceOf(parcel), bed,
                                      stage::StagePieces(*game->currentStageData), others);
  if (!place) return std::nullopt;
  return engine::Vec3{static_cast<float>(place->node.first), 0,
                      static_cast<float>(place->node.second)};
}

}  // namespace app
