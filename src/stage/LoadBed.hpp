// The stage under way as the packing solver sees it: the current car's bed, the
// shape of a parcel, the shapes a stage may bring.
#pragma once

#include <vector>

#include "engine/Math.hpp"
#include "packing/Packing.hpp"

class GameCtl;
class ParveloBlockCotroller;
struct StageItem;

namespace stage {

// The whole-unit x, z of a world position.
packing::Cell CellOf(engine::Vec3 p);

// The current car's bed; its free cells are those no parcel resting on it covers
// (the parcel in the player's hand rests nowhere). Invalid when there is no car.
packing::Bed CurrentBed(const GameCtl& game);

// A parcel's shape, from its cells as they lie now.
packing::Piece PieceOf(const ParveloBlockCotroller& parcel);

// The shapes of the stage's parcel table, as its parcels lay them out.
std::vector<packing::Piece> StagePieces(const StageItem& stage);

}  // namespace stage
