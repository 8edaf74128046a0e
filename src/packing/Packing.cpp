/*
 * Turns cell lists into 128-bit masks and searches them for the best resting place of a parcel.
 * PieceOf and BedOf build the masks; a placement is then a shift, and a fit is a test that no
 * covered bit lies outside the free ones. BestPlacement tries each fitting corner, has Judge rate
 * the bed that remains, and keeps the winner by Better.
 */
#include "packing/Packing.hpp"

#include <algorithm>
#include <cstdint>

namespace packing {

int Count(Mask m) {
  return __builtin_popcountll(static_cast<std::uint64_t>(m)) +
         __builtin_popcountll(static_cast<std::uint64_t>(m >> 64));
}

Piece PieceOf(const std::vector<Cell>& shape) {
  Piece p;
  if (shape.empty()) return p;
  p.low = shape.front();
  Cell high = shape.front();
  for (auto& c : shape) {
    p.low = {std::min(p.low.first, c.first), std::min(p.low.second, c.second)};
    high = {std::max(high.first, c.first), std::max(high.second, c.second)};
  }
  // Cell centres lie two units apart, so x from -2 to 2 gives (2 + 2) / 2 + 1 = 3 columns.
  p.cols = (high.first - p.low.first) / 2 + 1;
  p.rows = (high.second - p.low.second) / 2 + 1;
  for (auto& c : shape) p.mask |= At((c.first - p.low.first) / 2, (c.second - p.low.second) / 2);
  p.mask >>= kStride + 1;  // anchored at bit 0; shifted into place by Placed()
  p.size = static_cast<int>(shape.size());
  return p;
}

Mask Placed(const Piece& p, int c, int r) {
  return p.mask << ((r + 1) * kStride + c + 1);
}

Mask Bed::BitOf(Cell world) const {
  int dx = world.first - x0, dz = world.second - z0;
  // Negative offsets are refused before dividing, because -1 / 2 is 0 and would land in column 0.
  if (dx < 0 || dz < 0 || dx / 2 >= cols || dz / 2 >= rows) return 0;
  return At(dx / 2, dz / 2);
}

Cell Bed::NodeAt(const Piece& p, int c, int r) const {
  // Undoes the shape's own offset: with x0 = 10, c = 2 and low x = -1 the node rests at 15, and
  // its lowest cell at 14, which is column 2.
  return {x0 + 2 * c - p.low.first, z0 + 2 * r - p.low.second};
}

Bed BedOf(const std::vector<Cell>& cells, const std::vector<Cell>& covered) {
  Bed bed;
  if (cells.empty()) return bed;
  Cell low = cells.front(), high = cells.front();
  for (auto& c : cells) {
    low = {std::min(low.first, c.first), std::min(low.second, c.second)};
    high = {std::max(high.first, c.first), std::max(high.second, c.second)};
  }
  bed.x0 = low.first;
  bed.z0 = low.second;
  bed.cols = std::min((high.first - low.first) / 2 + 1, kStride - 1);
  bed.rows = std::min((high.second - low.second) / 2 + 1, kMaxRows);
  // The size must be set by now, as BitOf checks against it; cells past the limits yield 0 and
  // drop out.
  for (auto& c : cells) bed.cells |= bed.BitOf(c);
  bed.free = bed.cells;
  for (auto& c : covered) bed.free &= ~bed.BitOf(c);
  return bed;
}

bool Fits(const Piece& p, const Bed& bed, Mask free) {
  if (!p.mask) return false;
  for (int r = 0; r + p.rows <= bed.rows; ++r)
    for (int c = 0; c + p.cols <= bed.cols; ++c)
      if ((Placed(p, c, r) & ~free) == 0) return true;
  return false;
}

Room RoomFor(const std::vector<Piece>& pool, const Bed& bed, Mask free) {
  Room room;
  Mask usable = 0;
  for (auto& p : pool) {
    bool fits = false;
    ForEachPlacement(p, bed, free, [&](int, int, Mask m) {
      usable |= m;
      fits = true;
    });
    room.fitting += fits ? 1 : 0;
  }
  room.dead = Count(free & ~usable);
  return room;
}

bool Better(const Placement& a, const Placement& b) {
  if (a.othersFit != b.othersFit) return a.othersFit > b.othersFit;
  // Contact and fitting shapes weigh double: contact 5, dead 2 and fitting 3 give 10 - 2 + 6 = 14.
  auto worth = [](const Placement& p) { return 2 * p.contact - p.dead + 2 * p.fitting; };
  if (worth(a) != worth(b)) return worth(a) > worth(b);
  if (a.node.second != b.node.second) return a.node.second > b.node.second;
  return a.node.first < b.node.first;
}

namespace {

// How the bed looks once the cells `m` of the free cells are covered.
Placement Judge(const Bed& bed, Mask free, Mask m, const std::vector<Piece>& pool,
                const std::vector<Piece>& others) {
  Mask rest = free & ~m;
  Placement p;
  for (auto& o : others) p.othersFit += Fits(o, bed, rest) ? 1 : 0;
  Room room = RoomFor(pool, bed, rest);
  p.dead = room.dead;
  p.fitting = room.fitting;
  // Whatever is neither free nor part of m, so the guard bits around the bed count as walls.
  Mask blocked = ~rest & ~m;
  // Each shift moves the piece one cell sideways or one row, and the overlap counts the touching
  // sides: a single cell in the corner of an empty bed scores 2.
  p.contact = Count((m << 1) & blocked) + Count((m >> 1) & blocked) +
              Count((m << kStride) & blocked) + Count((m >> kStride) & blocked);
  return p;
}

}  // namespace

std::optional<Placement> BestPlacement(const Piece& piece, const Bed& bed,
                                       const std::vector<Piece>& pool,
                                       const std::vector<Piece>& others) {
  std::optional<Placement> best;
  ForEachPlacement(piece, bed, bed.free, [&](int c, int r, Mask m) {
    Placement p = Judge(bed, bed.free, m, pool, others);
    p.node = bed.NodeAt(piece, c, r);
    if (!others.empty()) {
      // Looked at together with the parcel behind it: how both leave the bed.
      Mask rest = bed.free & ~m;
      std::vector<Piece> after(others.begin() + 1, others.end());
      std::optional<Placement> next;
      ForEachPlacement(others.front(), bed, rest, [&](int c2, int r2, Mask m2) {
        Placement q = Judge(bed, rest, m2, pool, after);
        q.node = bed.NodeAt(others.front(), c2, r2);
        if (!next || Better(q, *next)) next = q;
      });
      // othersFit keeps the count taken right after the first parcel. When the next one has no
      // place, p keeps its own figures too.
      if (next) {
        p.dead = next->dead;
        p.fitting = next->fitting;
        p.contact += next->contact;
      }
    }
    // Better is false on a full tie, so the place visited first stays.
    if (!best || Better(p, *best)) best = p;
  });
  return best;
}

}  // namespace packing
