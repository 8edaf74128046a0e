// The packing solver on small beds drawn as pictures: the top line is the row of
// highest z (the top of the screen). On a bed '.' is a free cell, 'x' a cell
// covered by a load and ' ' no cell; in a shape '#' is a cell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "packing/Packing.hpp"

namespace {

using packing::Cell;

// The cells of a picture drawn with `mark`, column 0 and the bottom row at (x0, z0).
std::vector<Cell> CellsOf(const std::vector<std::string>& picture, const std::string& marks,
                          int x0 = 0, int z0 = 0) {
  std::vector<Cell> cells;
  const int rows = static_cast<int>(picture.size());
  for (int line = 0; line < rows; ++line)
    for (int c = 0; c < static_cast<int>(picture[static_cast<std::size_t>(line)].size()); ++c)
      if (marks.find(picture[static_cast<std::size_t>(line)][static_cast<std::size_t>(c)]) !=
          std::string::npos)
        cells.push_back({x0 + 2 * c, z0 + 2 * (rows - 1 - line)});
  return cells;
}

packing::Bed BedOf(const std::vector<std::string>& picture, int x0 = 0, int z0 = 0) {
  return packing::BedOf(CellsOf(picture, ".x", x0, z0), CellsOf(picture, "x", x0, z0));
}

packing::Piece PieceOf(const std::vector<std::string>& picture, int x0 = 0, int z0 = 0) {
  return packing::PieceOf(CellsOf(picture, "#", x0, z0));
}

TEST(Packing, PiecesAndBedsKeepTheirCellsApartFromWhereTheyLie) {
  // A shape is the same piece wherever its cells lie relative to its node.
  packing::Piece ell = PieceOf({"#.", "##"}, -2, -4);
  EXPECT_EQ(ell.cols, 2);
  EXPECT_EQ(ell.rows, 2);
  EXPECT_EQ(ell.size, 3);
  EXPECT_EQ(ell.low, (Cell{-2, -4}));
  EXPECT_EQ(ell.mask, PieceOf({"#.", "##"}).mask);
  EXPECT_EQ(packing::PieceOf({}).mask, packing::Mask{0});

  packing::Bed bed = BedOf({"..x", "..."}, 10, 20);
  ASSERT_TRUE(bed.Valid());
  EXPECT_EQ(bed.cols, 3);
  EXPECT_EQ(bed.rows, 2);
  EXPECT_EQ(packing::Count(bed.cells), 6);
  EXPECT_EQ(packing::Count(bed.free), 5);
  EXPECT_EQ(bed.BitOf({14, 22}) & bed.free, packing::Mask{0});  // the covered cell
  EXPECT_EQ(bed.BitOf({8, 20}), packing::Mask{0});              // off the bed
  EXPECT_EQ(bed.BitOf({16, 20}), packing::Mask{0});
  EXPECT_FALSE(packing::BedOf({}, {}).Valid());

  // The widest and tallest beds kept: 11 columns, 7 rows; cells beyond are not the bed's.
  packing::Bed wide = BedOf({std::string(13, '.')});
  EXPECT_EQ(wide.cols, 11);
  EXPECT_EQ(packing::Count(wide.cells), 11);
  packing::Bed tall = BedOf(std::vector<std::string>(9, "."));
  EXPECT_EQ(tall.rows, 7);
  EXPECT_EQ(packing::Count(tall.cells), 7);
}

TEST(Packing, PlacementsAreTheFreeSpotsAShapeCovers) {
  struct Case {
    const char* what;
    std::vector<std::string> bed, shape;
    int places;
  };
  const Case cases[] = {
      {"a cell on every free cell", {"..x", "..."}, {"#"}, 5},
      {"a bar lying down", {"...", "..."}, {"##"}, 4},
      {"a bar standing up", {"...", "..."}, {"#", "#"}, 3},
      {"not over a load", {".x.", "..."}, {"##"}, 2},
      {"not over a gap in the bed", {". .", "..."}, {"##", "##"}, 0},
      {"an ell into its corner", {"x..", "..."}, {".#", "##"}, 2},
      {"larger than the bed", {"..", ".."}, {"###"}, 0},
  };
  for (const Case& c : cases) {
    packing::Bed bed = BedOf(c.bed);
    packing::Piece piece = PieceOf(c.shape);
    int places = 0;
    packing::ForEachPlacement(piece, bed, bed.free, [&](int, int, packing::Mask m) {
      EXPECT_EQ(packing::Count(m), piece.size) << c.what;
      EXPECT_EQ(m & ~bed.free, packing::Mask{0}) << c.what;
      ++places;
    });
    EXPECT_EQ(places, c.places) << c.what;
    EXPECT_EQ(packing::Fits(piece, bed, bed.free), c.places > 0) << c.what;
  }
}

TEST(Packing, RoomCountsTheShapesThatFitAndTheCellsLostForGood) {
  const std::vector<packing::Piece> pool = {PieceOf({"##"}), PieceOf({"##", "##"})};
  struct Case {
    const char* what;
    std::vector<std::string> bed;
    int fitting, dead;
  };
  const Case cases[] = {
      {"an empty bed", {"...", "..."}, 2, 0},
      {"room for bars only", {"..x", "x.."}, 1, 0},
      {"three lone cells", {".x.", "x.x"}, 0, 3},
      {"a full bed", {"xx", "xx"}, 0, 0},
  };
  for (const Case& c : cases) {
    packing::Bed bed = BedOf(c.bed);
    packing::Room room = packing::RoomFor(pool, bed, bed.free);
    EXPECT_EQ(room.fitting, c.fitting) << c.what;
    EXPECT_EQ(room.dead, c.dead) << c.what;
  }
}

TEST(Packing, TheBestPlacementKeepsRoomForWhatComesNext) {
  struct Case {
    const char* what;
    std::vector<std::string> bed, shape;
    std::vector<std::vector<std::string>> pool, waiting;
    std::optional<Cell> node;  // where the parcel node rests; none when it fits nowhere
  };
  const std::vector<std::string> cell = {"#"}, bar = {"##"}, square = {"##", "##"};
  const Case cases[] = {
      {"fits nowhere", {"..", "x."}, square, {square}, {}, std::nullopt},
      {"the only free cell", {"xx", "x."}, cell, {cell}, {}, Cell{2, 0}},
      {"into a corner, the top-left one", {"...", "...", "..."}, cell, {cell}, {}, Cell{0, 4}},
      {"against the load", {"x..", "...", "..."}, cell, {cell}, {}, Cell{2, 4}},
      {"wastes no cell", {"...."}, bar, {bar}, {}, Cell{0, 0}},
      {"leaves a square for the square waiting",
       {"....", "...."},
       square,
       {square},
       {square},
       Cell{0, 0}},
      {"a whole row, the top one", {"...", "..."}, {"###"}, {cell}, {bar}, Cell{0, 2}},
  };
  for (const Case& c : cases) {
    std::vector<packing::Piece> pool, waiting;
    for (auto& p : c.pool) pool.push_back(PieceOf(p));
    for (auto& p : c.waiting) waiting.push_back(PieceOf(p));
    auto best = packing::BestPlacement(PieceOf(c.shape), BedOf(c.bed), pool, waiting);
    ASSERT_EQ(best.has_value(), c.node.has_value()) << c.what;
    if (best) {
      EXPECT_EQ(best->node, *c.node) << c.what;
    }
  }
}

TEST(Packing, ThePlaceIsWhereTheParcelNodeRests) {
  // The node of an ell whose cells lie left of and below it, on a bed away from the origin.
  packing::Bed bed = BedOf({"x.", ".."}, 10, 20);
  packing::Piece ell = PieceOf({".#", "##"}, -2, -2);
  auto best = packing::BestPlacement(ell, bed, {ell}, {});
  ASSERT_TRUE(best);
  EXPECT_EQ(best->node, (Cell{12, 22}));
}

}  // namespace
