// The bot's packing solver as the rest of the app asks it: where it would put a
// parcel, on a bed given as a grid or on the car of the stage being played.
#pragma once

#include <optional>
#include <vector>

#include "data/TableLoading.hpp"
#include "engine/Math.hpp"

class ParveloBlockCotroller;

namespace app {

// Where a shape goes on a bed grid: the bed row and column of the shape grid's top-left.
struct PackingSpot {
  int row = 0;
  int col = 0;
};

// The bot's place for `shape` (rows top to bottom, 1 marks a cell) among the free cells
// of `bed` (1 marks a free cell; at most 7 rows of 11), judged by how the bed serves the
// stage's shapes `pool` and the parcels waiting `behind` (the next one first). None
// when the shape fits nowhere.
std::optional<PackingSpot> BestPackingSpot(const CellGrid& bed, const CellGrid& shape,
                                           const std::vector<CellGrid>& pool,
                                           const std::vector<CellGrid>& behind);

// Where the bot would rest `parcel` on the current car of the stage being played, given
// the parcels resting there and the others on the belt: the parcel node's world position
// on the car's grid. None when no stage is played or the parcel fits nowhere.
std::optional<engine::Vec3> BestPlaceOnCar(const ParveloBlockCotroller& parcel);

}  // namespace app
