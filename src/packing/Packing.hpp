// Packing parcels onto a car's load bed, worked on bit masks. The stage's load bed,
// the hint and the autoplay bot choose places with it; it knows nothing of nodes or
// scenes, only cells.
//
// Cells are given as world x, z of their centres in whole units, two units
// apart, as the car lays out its cells and a parcel lays out its own relative to
// its node. A `Piece` is a parcel's shape, a `Bed` a car's cells and which of them
// are still free; `BestPlacement` answers "where does this shape go best on this
// car", looking ahead at the parcels waiting behind it.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace packing {

using Cell = std::pair<int, int>;  // world x, z of a cell centre (whole units)

// A bed or a shape as bits: cell (column c, row r) is bit (r + 1) * kStride + c + 1.
// Column 0 and rows 0 and 8 are a guard that is never a cell, so a mask shifted by
// one column or row never wraps onto a real cell.
__extension__ typedef unsigned __int128 Mask;
constexpr int kStride = 12;  // the widest bed has 11 columns
constexpr int kMaxRows = 7;

constexpr Mask At(int c, int r) {
  return Mask{1} << ((r + 1) * kStride + c + 1);
}

// The number of cells in a mask.
int Count(Mask m);

// A shape, its cells packed from column 0 and row 0.
struct Piece {
  Mask mask = 0;  // as placed at column 0, row 0 (anchored at bit 0)
  int cols = 0, rows = 0;
  Cell low;  // the smallest x and z of its cells relative to the parcel node
  int size = 0;
};

// The piece of a shape given as its cells relative to the parcel node; an empty
// shape gives a piece that fits nowhere.
Piece PieceOf(const std::vector<Cell>& shape);

// The mask of a piece with its corner at column c, row r.
Mask Placed(const Piece& p, int c, int r);

// A car's bed.
struct Bed {
  int x0 = 0, z0 = 0;  // world x, z of column 0, row 0
  int cols = 0, rows = 0;
  Mask cells = 0;  // the car's cells
  Mask free = 0;   // those not covered by a parcel resting on the car
  bool Valid() const { return cells != 0; }
  // The bit of a world cell; 0 when it lies off the bed.
  Mask BitOf(Cell world) const;
  // Where the parcel node rests when the piece's corner is at (c, r).
  Cell NodeAt(const Piece& p, int c, int r) const;
};

// The bed of a car with these cells, of which `covered` are taken by loads. At
// most 11 columns and 7 rows are kept; an empty list gives an invalid bed.
Bed BedOf(const std::vector<Cell>& cells, const std::vector<Cell>& covered);

// Every place the piece fits among the free cells, as its corner and the cells it
// covers, row by row from the lowest z, each row from the lowest x.
template <class Visit>
void ForEachPlacement(const Piece& p, const Bed& bed, Mask free, Visit visit) {
  if (!p.mask) return;
  for (int r = 0; r + p.rows <= bed.rows; ++r)
    for (int c = 0; c + p.cols <= bed.cols; ++c) {
      Mask m = Placed(p, c, r);
      if ((m & ~free) == 0) visit(c, r, m);
    }
}

// Whether the piece fits anywhere among the free cells.
bool Fits(const Piece& p, const Bed& bed, Mask free);

// How the free cells serve the stage's shapes: how many of them still fit, and
// how many free cells no shape can cover any more (room lost for good).
struct Room {
  int fitting = 0;
  int dead = 0;
};

Room RoomFor(const std::vector<Piece>& pool, const Bed& bed, Mask free);

struct Placement {
  Cell node;  // where the parcel node rests
  // What the bed looks like afterwards.
  int othersFit = 0;  // the other parcels waiting on the belt that still fit
  int dead = 0;       // free cells no shape of the stage can cover
  int fitting = 0;    // shapes of the stage that still fit
  int contact = 0;    // sides touching walls and parcels: a compact load
};

// Loads that keep the other parcels on the belt fitting come first; then the one
// that packs tightest against walls and parcels, wastes few cells and keeps many of
// the stage's shapes fitting; then the top-left one.
bool Better(const Placement& a, const Placement& b);

// The best place for `piece` on the bed's free cells, nothing when it fits
// nowhere. `pool` holds the stage's shapes (what may still come); `others` the
// other parcels waiting on the belt, the one leaving first first: each place is
// then judged by how the bed looks once the next of them has gone in too, at its
// own best place.
std::optional<Placement> BestPlacement(const Piece& piece, const Bed& bed,
                                       const std::vector<Piece>& pool,
                                       const std::vector<Piece>& others);

}  // namespace packing
