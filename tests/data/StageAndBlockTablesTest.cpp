// Stage, chapter, parcel shape and car tables: derived fields, lookups and the
// group cursor, on the "quirks" fixture (odd but loadable data).
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "DataTestSupport.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/ChapterTools.hpp"
#include "data/DataReport.hpp"
#include "data/StageTools.hpp"
#include "data/TableLoading.hpp"

using Ints = std::vector<std::int32_t>;
using Texts = std::vector<std::string>;
using Views = std::vector<std::string_view>;
using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Checks how the stage, chapter, parcel shape and car tables turn list texts into numbers and
// groups, and which row a lookup chooses when ids repeat or are missing. Number reading and
// splitting are tested on their own first. The table tests then share a fixture that sets up a log
// capture and a new application for each test, so messages from loading can be counted and the car
// table's group cursor starts unused. The last test starts one application per seed instead,
// because it needs many first draws.
TEST(NumberText, ParseInt32FollowsTheDecimalRules) {
  struct Case {
    const char* text;
    // No value means that the text is refused as a whole; digits before a bad character are not
    // used.
    std::optional<std::int32_t> value;
  };
  // Both ends of the 32-bit range are accepted and one step above the top is refused, not wrapped.
  // The lowest value is written as a subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {
      {"42", 42},
      {" 7 ", 7},
      {"\t-3\n", -3},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"1 2", std::nullopt},
      {"x", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
}

// There is one piece more than there are separators, so an empty text still gives one empty piece.
// The picture lists below show the same: an empty PicID becomes one entry.
TEST(NumberText, SplitKeepsEmptyPieces) {
  EXPECT_EQ(SplitText("1,,2", ','), (Views{"1", "", "2"}));
  EXPECT_EQ(SplitText("", ','), (Views{""}));
  EXPECT_EQ(SplitText(",", ','), (Views{"", ""}));
}

class QuirksTables : public ::testing::Test {
 protected:
  engine::log::Capture log;  // before the tables load: they log while loading
  testing_support::TestApp app{data_test::Case("quirks")};
};

TEST_F(QuirksTables, HazardPairsKeepFirstPositionAndLastCount) {
  auto& stages = StageTools::Instance();
  ASSERT_FALSE(stages.LoadFailed());
  const auto* none = stages.GetStageItem(1);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->hazardIdMap.empty());
  // -1 stands for a stage without hazards; otherwise the id of the first pair is taken, as the
  // next stages show.
  EXPECT_EQ(none->forbiddenID, -1);

  const auto* one = stages.GetStageItem(2);
  EXPECT_EQ(one->hazardIdMap, (Pairs{{41, 2}}));
  EXPECT_EQ(one->forbiddenID, 41);

  // "7:1, 9 :2,7:3": 7 keeps its place and takes the later count.
  const auto* repeated = stages.GetStageItem(3);
  EXPECT_EQ(repeated->hazardIdMap, (Pairs{{7, 3}, {9, 2}}));
  EXPECT_EQ(repeated->forbiddenID, 7);
  // The count comes back through a pointer, so an id that is not listed gives null and cannot be
  // mistaken for a count of 0.
  ASSERT_NE(repeated->FindHazardCount(9), nullptr);
  EXPECT_EQ(*repeated->FindHazardCount(9), 2);
  EXPECT_EQ(repeated->FindHazardCount(41), nullptr);
}

TEST_F(QuirksTables, CarAndParcelListsSkipBadPiecesWithOneLogLineEach) {
  auto& stages = StageTools::Instance();
  ASSERT_FALSE(stages.LoadFailed());
  // Counts only lines logged as errors. The table itself still loads, so the log is one of two
  // places where a dropped piece shows.
  auto errorsWith = [&](std::string_view text) {
    int n = 0;
    for (auto& line : log.Lines())
      if (line.level == engine::log::Level::Error && line.text.find(text) != std::string::npos) ++n;
    return n;
  };
  // From "3,x,4" only the piece "x" is dropped, and the numbers around it keep their order.
  EXPECT_EQ(stages.GetStageItem(4)->baseIDArr, (Ints{3, 4}));
  EXPECT_EQ(errorsWith("参数设置错误：3,x,4"), 1);
  EXPECT_EQ(stages.GetStageItem(5)->blockIDArr, (Ints{1, 2}));
  EXPECT_EQ(errorsWith("参数设置错误：1,,2"), 1);
  // An empty list text: an empty list and one report.
  EXPECT_TRUE(stages.GetStageItem(6)->baseIDArr.empty());
  // The message without a list text is the common start of all such lines, so the two reports
  // above are counted again: 2 + 1 = 3.
  EXPECT_EQ(errorsWith("参数设置错误："), 3);
  // Reported, but the table still loads: the lists are tolerant.
  auto findings = DataReport::Instance().ForFile(stages.SourceFile());
  // The same three reports are also kept as findings. There they are warnings although the log has
  // them as errors, which fits a table that still loads.
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].rowId, "4");
  EXPECT_EQ(findings[0].field, "baseIDs");
  EXPECT_EQ(findings[0].severity, DataSeverity::Warning);
}

TEST_F(QuirksTables, StageFieldsAreReadByNameRegardlessOfCase) {
  const auto* stage = StageTools::Instance().GetStageItem(2);
  EXPECT_EQ(stage->name, "一种违禁品");
  EXPECT_EQ(stage->baseIDArr, (Ints{10}));
  EXPECT_FLOAT_EQ(stage->blockSpan, 2.0f);
  EXPECT_EQ(stage->coins, (Ints{1, 2, 3, -4}));  // white space and signs allowed
  // The last row spells its keys in capitals and repeats id 1.
  const auto& last = StageTools::Instance().stageItems.back();
  // Reached through back() because a lookup of id 1 would give the first row with that id.
  EXPECT_EQ(last.id, 1);
  EXPECT_EQ(last.name, "重复的编号");
  EXPECT_EQ(last.baseIDArr, (Ints{10}));
}

TEST_F(QuirksTables, LookupsReturnTheFirstOfRepeatedIdsOrNull) {
  // The last stage row has id 1 too, under another name, so the name shows which of them was
  // chosen.
  EXPECT_EQ(StageTools::Instance().GetStageItem(1)->name, "没有违禁品");
  EXPECT_EQ(StageTools::Instance().GetStageItem(99), nullptr);
  EXPECT_EQ(ChapterTools::Instance().GetChapterItem(1)->stageIdValues, (Ints{1, 2, 3}));
  EXPECT_EQ(ChapterTools::Instance().GetAllChapterItems().size(), 2u);
  EXPECT_EQ(ChapterTools::Instance().GetChapterItem(5), nullptr);
  EXPECT_EQ(BaseBlockDataTools::Instance().GetBaseBlockDataItem(1)->PicID, "3001,3002,3003");
  EXPECT_EQ(BaseBlockDataTools::Instance().GetBaseBlockDataItem(5), nullptr);
  EXPECT_EQ(CarDataTools::Instance().GetCarDataItem(42), nullptr);
}

TEST_F(QuirksTables, PicturesOnePerPieceAndEmptyPiecesStayEmpty) {
  auto& shapes = BaseBlockDataTools::Instance();
  ASSERT_FALSE(shapes.LoadFailed());
  const auto* three = shapes.GetBaseBlockDataItem(1);
  EXPECT_EQ(three->picIDs, (Ints{3001, 3002, 3003}));
  // Runs parallel to picIDs: the same index means the same piece.
  EXPECT_EQ(three->picPaths,
            (Texts{"Texture/Test/Pic1", "Texture/Test/Pic2", "Texture/Test/Pic3"}));
  EXPECT_EQ(three->BlockDataList, (CellGrid{{1, 1, 1}, {0, 1, 0}}));

  const auto* gap = shapes.GetBaseBlockDataItem(2);
  // The empty middle piece holds its place with id 0 and an empty path. If it were dropped, 3002
  // would move to index 1 and the wrong piece would get its picture.
  EXPECT_EQ(gap->picIDs, (Ints{3001, 0, 3002}));
  EXPECT_EQ(gap->picPaths, (Texts{"Texture/Test/Pic1", "", "Texture/Test/Pic2"}));

  // An empty PicID is one empty piece.
  const auto* tool = shapes.GetToolBlockDataItem();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->id, 999);
  EXPECT_EQ(tool->picIDs, (Ints{0}));
  EXPECT_EQ(tool->picPaths, (Texts{""}));
}

TEST_F(QuirksTables, GroupIdsInOrderOfFirstAppearance) {
  // Not sorted by number: group 2 leads because a row of it comes first in the table, and later
  // rows of a known group add nothing.
  EXPECT_EQ(BaseBlockDataTools::Instance().GetAllGroupIds(), (Ints{2, 1, 3}));
}

TEST_F(QuirksTables, RandomShapeIsARowOfTheTable) {
  auto& shapes = BaseBlockDataTools::Instance();
  std::set<const BaseBlockDataItem*> seen;
  // Collects addresses, so the count below can only match if the draws point to distinct rows and
  // not to copies.
  for (int i = 0; i < 200; ++i) seen.insert(shapes.GetRandomBaseBlockDataItem());
  EXPECT_EQ(seen.size(), shapes.baseBlockDataItems.size());
  // Needed beside the size check, since a null in the set could make up for a row that was never
  // drawn.
  EXPECT_EQ(seen.count(nullptr), 0u);
}

TEST_F(QuirksTables, CarsSortedByStarValueWithGroupsParsed) {
  auto& cars = CarDataTools::Instance();
  ASSERT_FALSE(cars.LoadFailed());
  std::vector<std::int32_t> order;
  for (auto& car : cars.carDataItems) order.push_back(car.id);
  // Cars 12 and 13 share a star value, and the table is ordered by that value and not by id.
  EXPECT_EQ(order, (Ints{11, 12, 13, 10}));  // 0, 3, 3, 6
  using Groups = std::vector<std::vector<std::int32_t>>;
  EXPECT_EQ(cars.GetCarDataItem(11)->carBlocks, (Groups{{1, 2}, {3, 4}, {5}}));
  EXPECT_EQ(cars.GetCarDataItem(10)->carBlocks, (Groups{{1, 2}, {3}, {4, 5, 6}}));
  EXPECT_EQ(cars.GetCarDataItem(10)->baseNums, (Groups{{1}, {2}}));
  // A car without groups is a valid row; the cursor test below uses it to get null from a car that
  // exists.
  EXPECT_TRUE(cars.GetCarDataItem(12)->carBlocks.empty());
}

TEST_F(QuirksTables, CarByStarNumIsTheHighestStepReached) {
  auto& cars = CarDataTools::Instance();
  // Of the steps 0, 3, 3 and 6, the highest not above 4 is 3. The value is compared and not the
  // id, since two cars share that step.
  EXPECT_EQ(cars.GetCarDataItemByStarNum(4)->StarValue, 3);
  EXPECT_EQ(cars.GetCarDataItemByStarNum(9)->id, 10);
  EXPECT_EQ(cars.GetCarDataItemByStarNum(6)->id, 10);
  EXPECT_EQ(cars.GetCarDataItemByStarNum(0)->id, 11);
  EXPECT_EQ(cars.GetCarDataItemByStarNum(-1), nullptr);  // below the smallest step
}

namespace {
// Compares addresses, so the pointer must lead into the car's own list; an equal copy would give
// -1, and so does null.
int GroupIndex(const CarDataItem& car, const std::vector<std::int32_t>* group) {
  for (std::size_t i = 0; i < car.carBlocks.size(); ++i)
    if (&car.carBlocks[i] == group) return static_cast<int>(i);
  return -1;
}
}  // namespace

TEST_F(QuirksTables, BlockGroupsWalkOnFromARandomStartAndShareOneCursor) {
  auto& cars = CarDataTools::Instance();
  const auto& car10 = *cars.GetCarDataItem(10);  // three groups
  const auto& car11 = *cars.GetCarDataItem(11);  // three groups
  // -1 marks that no group has been drawn yet, the state in which the first draw picks its start
  // at random.
  EXPECT_EQ(cars.currenrIndex, -1);
  int k = GroupIndex(car10, cars.GetRandomBlockGroup(10));
  ASSERT_GE(k, 0);
  // With k = 2 the expected indexes are 0, 1, 2, 0: each call moves on by one and wraps after the
  // third group.
  for (int step = 1; step <= 4; ++step)
    EXPECT_EQ(GroupIndex(car10, cars.GetRandomBlockGroup(10)), (k + step) % 3) << step;
  // Another car continues from the same cursor.
  EXPECT_EQ(GroupIndex(car11, cars.GetRandomBlockGroup(11)), (k + 5) % 3);
  // A car with one group wraps the cursor to 0; the next car goes on from there.
  EXPECT_EQ(*cars.GetRandomBlockGroup(13), std::vector<std::int32_t>{7});
  EXPECT_EQ(cars.currenrIndex, 0);
  // The cursor stood at 0 after car 13, so car 10 continues with 0 + 1 and no new random start is
  // drawn.
  EXPECT_EQ(GroupIndex(car10, cars.GetRandomBlockGroup(10)), 1);
  // A missing car leaves the cursor alone; a car without groups gives none.
  EXPECT_EQ(cars.GetRandomBlockGroup(42), nullptr);
  EXPECT_EQ(cars.currenrIndex, 1);
  EXPECT_EQ(cars.GetRandomBlockGroup(12), nullptr);
  // An existing car without groups does set the cursor back to 0, unlike the missing car before
  // it.
  EXPECT_EQ(cars.currenrIndex, 0);
}

TEST(BlockGroups, FirstGroupIsDrawnAtRandom) {
  std::set<int> starts;
  // Stops as soon as three different starts were seen; 40 seeds are the upper limit.
  for (std::uint64_t seed = 1; seed <= 40 && starts.size() < 3; ++seed) {
    // A new application for each seed makes every call a first draw; with a shared one the cursor
    // would simply walk on and reach all groups without any chance involved.
    testing_support::TestApp app(data_test::Case("quirks"), seed);
    auto& cars = CarDataTools::Instance();
    starts.insert(GroupIndex(*cars.GetCarDataItem(10), cars.GetRandomBlockGroup(10)));
  }
  // Comparing the whole set also rules out -1, which GroupIndex gives for a group that is not the
  // car's.
  EXPECT_EQ(starts, (std::set<int>{0, 1, 2}));
}
