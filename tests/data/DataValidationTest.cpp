// Loading broken tables and checking the tables against each other.
#include <gtest/gtest.h>

#include <sstream>

#include "DataTestSupport.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/ChapterTools.hpp"
#include "data/DataReport.hpp"
#include "data/DataValidator.hpp"
#include "data/StringTools.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/GameItemTools.hpp"
#include "data/GameSettingTools.hpp"
#include "data/StageTools.hpp"
#include "data/UserLevelTools.hpp"

namespace {

// Lays broken fixture tables over the good set, starts the application on the result, and compares
// the findings of the data check, and what the table classes still hand out, with what is
// expected. RunDataValidation writes a report as text and returns 0 or 1, while
// DataValidator::Validate gives the findings as a list that can be searched. Files have to be in
// place before Start(), and the tables are asked for only after it. The broken cases are rows of
// two parameter lists run by one test body.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

// Matches any part of a line, so an expected text may stop before the end of a message. With no
// lines the answer is false, so a check that a finding is absent also passes on an empty list.
bool HasLineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

// The base of the broken cases: their overlays are laid over this set, so a finding here could
// turn up among theirs as well.
TEST(DataValidation, GoodSetHasNoFinding) {
  data_test::LayeredApp assets;
  assets.Start();
  std::ostringstream out;
  EXPECT_EQ(RunDataValidation(out), 0) << out.str();
  // Compared as a whole, because a warning leaves the return value at 0 and shows only in the
  // text.
  EXPECT_EQ(out.str(), "data check: 0 errors, 0 warnings\n");
}

// A level that needs no experience is passed over at once: the game starts with it.
TEST(DataValidation, LevelsNeedingNoExperienceAreAccepted) {
  data_test::LayeredApp assets;
  testing_support::WriteFile(
      assets.Assets(), "Json/PlayerData/userlevel.json",
      R"([{"id": 1, "level": 1, "xp": 100, "designation": "a", "reward": 10, "profit": 0.1},
          {"id": 2, "level": 2, "xp": 0, "designation": "b", "reward": 20, "profit": 0.2},
          {"id": 3, "level": 3, "xp": -5, "designation": "c", "reward": 30, "profit": 0.3},
          {"id": 4, "level": 4, "xp": 300, "designation": "d", "reward": 30, "profit": 0.3}])");
  assets.Start();
  std::ostringstream out;
  EXPECT_EQ(RunDataValidation(out), 0) << out.str();
  auto lines = DataValidator::Validate().lines;
  // Zero gives no line for the xp of row 2. The next check does find a line for row 3, which shows
  // that the list was not simply empty.
  EXPECT_FALSE(HasLineWith(lines, "id 2: xp")) << Joined(lines);
  EXPECT_TRUE(HasLineWith(lines,
                          "userlevel.json: id 3: xp: warning: the experience needed is "
                          "negative"))
      << Joined(lines);
  // Worked through: 100 experience is just enough for level 1, the 0 and -5 of levels 2 and 3 ask
  // for nothing more, and the 300 of level 4 is out of reach, so the level is 4.
  EXPECT_EQ(UserLevelTools::Instance().GetCurrentLevel(100), 4);  // levels 2 and 3 passed over
}

// Values other than 1 in a grid are empty places, and a target that needs a forbidden
// parcel loaded can still be won: both are told, neither stops the game.
TEST(DataValidation, OddCellCodesAndForbiddenLoadsAreWarnings) {
  data_test::LayeredApp assets;
  // Shape 2 carries the odd codes 2 and -1 but is still rectangular and has cells of value 1, so
  // no grid error applies to it. Shape 3 is the forbidden one that stage 1 deals.
  testing_support::WriteFile(
      assets.Assets(), "Json/Base/basedata.json",
      R"([{"id": 1, "BlockDataList": [[1, 1]], "PicID": "3001", "group": 1, "effID": 4001,
           "blockType": 0},
          {"id": 2, "BlockDataList": [[1, 2], [1, 1], [-1, 0]], "PicID": "3001", "group": 1,
           "effID": 4001, "blockType": 0},
          {"id": 3, "BlockDataList": [[1]], "PicID": "3002", "group": 2, "effID": 4001,
           "blockType": 1}])");
  // Stage 1 deals 10 parcels, 2 of them forbidden by "3:2", which leaves 8 for a target of 10.
  // Loading both forbidden ones costs 2 of the 3 hearts, so the target can be reached and the
  // finding stays a warning. Stage 3 of the "rules" case is the other side: 3 such loads against 3
  // hearts is an error.
  testing_support::WriteFile(
      assets.Assets(), "Json/Stage/StageData.json",
      R"([{"id": 1, "name": "a", "baseIDs": "1", "blockIDs": "1,2", "totalNum": 10, "minNum": 10,
           "blockSpan": 2.5, "moveTime": 6, "hazardIds": "3:2", "playerHP": 3, "xp": 100,
           "coin": "5,10,15,20", "cost": 0},
          {"id": 2, "name": "b", "baseIDs": "1,2", "blockIDs": "1,2", "totalNum": 12,
           "minNum": 6, "blockSpan": 2, "moveTime": 5, "hazardIds": "", "playerHP": 2,
           "xp": 150, "coin": "5,10,20", "cost": 10}])");
  assets.Start();
  std::ostringstream out;
  EXPECT_EQ(RunDataValidation(out), 0) << out.str();
  auto lines = DataValidator::Validate().lines;
  EXPECT_TRUE(HasLineWith(lines,
                          "basedata.json: id 2: BlockDataList: warning: cell code 2 is neither 0 "
                          "nor 1: it is an empty place"))
      << Joined(lines);
  EXPECT_TRUE(HasLineWith(lines,
                          "StageData.json: id 1: minNum: warning: reached only by loading "
                          "forbidden parcels: 10 parcels to load, but only 8"))
      << Joined(lines);
}

// Each case: the fixture laid over the good set, and the start of lines that must be
// among the findings ("<file>: id <id>: <field>: error").
struct BrokenCase {
  const char* overlay;
  // Parts of lines that must be found. Findings beyond these do not fail the test, so the list
  // need not be complete.
  std::vector<std::string> expected;
};

// GoogleTest finds this function through the type of its argument, so it has to stay in the
// namespace of BrokenCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.overlay;
}

class BrokenData : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenData, EveryFaultIsNamedByFileIdAndField) {
  data_test::LayeredApp assets(GetParam().overlay);
  assets.Start();
  std::ostringstream out;
  // The value 1 needs at least one error, so an overlay that gives only warnings cannot be a case
  // here; such tables have their own tests above.
  EXPECT_EQ(RunDataValidation(out), 1);
  // A second pass over the same tables, as the first one only wrote text. It relies on repeated
  // checks giving the same lines, which a test further down holds to.
  auto result = DataValidator::Validate();
  for (auto& line : GetParam().expected)
    EXPECT_TRUE(HasLineWith(result.lines, line)) << line << "\nall findings:\n" << out.str();
}

// Faults found while a table is being read. A file that does not parse is reported as a whole,
// with line and column, whereas in "strict" reading goes on after a faulty row, so one run names
// the faults of many rows. A row that is not an object has no id to show and is named by a number
// such as "#8" instead.
INSTANTIATE_TEST_SUITE_P(
    Loading, BrokenData,
    ::testing::Values(
        BrokenCase{"malformed",
                   {"Json/Stage/StageData.json: error: not valid JSON: line 3, column 26:"}},
        BrokenCase{
            "strict",
            {
                "Json/Stage/StageData.json: id 1: hazardIds: error: piece \"3\"",
                "Json/Stage/StageData.json: id 2: hazardIds: error: piece \"x:1\"",
                "Json/Stage/StageData.json: id 3: coin: error: piece \"x\"",
                "Json/Stage/StageData.json: id 4: coin: error: the list is empty",
                "Json/Stage/StageData.json: id 5: baseIDs: error: required text field",
                "Json/Stage/StageData.json: id 6: totalNum: error: expected a number",
                "Json/Stage/StageData.json: id 7: hazardIds: error: piece \"\"",
                "Json/Stage/StageData.json: id #8: error: expected a JSON object",
                "Json/Stage/ChapterData.json: id 1: stageIds: error: piece \"\"",
                "Json/Stage/ChapterData.json: id 2: stageIds: error: required text",
                "Json/Base/basedata.json: id 1: BlockDataList: error: grid is not rectangular",
                "Json/Base/basedata.json: id 2: PicID: error: piece \"abc\"",
                "Json/Base/basedata.json: id 3: PicID: error: item 9999 is not in "
                "Json/GameItems/GameItems.json",
                "Json/Base/basedata.json: id 4: PicID: error: required text",
                "Json/Base/basedata.json: id 5: BlockDataList[0][1]: error: expected a number",
                "Json/Base/cardata.json: id 1: GroupBaseID: error: piece \"x\"",
                "Json/Base/cardata.json: id 2: BigBaseNum: error: required text",
            }},
        BrokenCase{"wrong_shape",
                   {
                       "Json/GameItems/GameItems.json: error: expected a JSON array of rows",
                       "Json/Base/basedata.json: PicID: error: pictures cannot be looked up",
                       "Json/GameItems/ForbiddenItems.json: id 1: iconPath: error: expected a "
                       "number",
                       "Json/GameItems/ForbiddenItems.json: id #2: error: expected a JSON object",
                       "Json/GameSetting/GameSetting.json: IsDebugMode: error: expected true or "
                       "false",
                       "Json/PlayerData/userlevel.json: id 1: xp: error: expected a whole number",
                   }}));

// Here the rows can be read, and the faults lie in values out of range or in references between
// tables, prefabs and strings. Warnings stand among the errors, which alone bring the return value
// to 1. Worked through for two targets: stage 3 needs 5 parcels and has 2 ordinary ones, so 3
// forbidden loads would spend all 3 hearts; stage 7 asks for 11 where 10 are dealt.
INSTANTIATE_TEST_SUITE_P(
    CrossChecks, BrokenData,
    ::testing::Values(
        BrokenCase{
            "rules",
            {
                "Json/Stage/StageData.json: id 1: baseIDs: error: car layout 9 is not in "
                "Json/Base/cardata.json",
                "Json/Stage/StageData.json: id 2: blockIDs: error: shape 8 is not in",
                "Json/Stage/StageData.json: id 2: hazardIds: error: forbidden shape 7 is not in",
                "Json/Stage/StageData.json: id 3: coin: error: has 2 entries, needs at least 4",
                "Json/Stage/StageData.json: id 4: hazardIds: error: the hazard total 20 exceeds",
                "Json/Stage/StageData.json: id 3: minNum: error: cannot be reached: 5 parcels to "
                "load, 2 not forbidden, and each forbidden one loaded costs one of the 3 hearts",
                "Json/Stage/StageData.json: id 7: minNum: error: cannot be reached: 11 parcels to "
                "load, but the stage deals 10",
                "Json/Stage/StageData.json: id 6: minNum: error: must be greater than 0",
                "Json/Stage/StageData.json: id 7: blockSpan: error",
                "Json/Stage/StageData.json: id 7: moveTime: error",
                "Json/Stage/StageData.json: id 8: playerHP: error: must be at least 1",
                "Json/Stage/StageData.json: id 9: hazardIds: error: forbidden shape 4 has "
                "blockType 9",
                "Json/Stage/StageData.json: id 11: id: error: expected id 10",
                "Json/Stage/StageData.json: id 12: baseIDs: error: the stage has no car",
                "Json/Stage/StageData.json: id 12: blockIDs: error: the stage has normal parcels",
                "Json/Stage/StageData.json: id 12: baseIDs: warning:",
                "Json/Stage/StageData.json: id 9: id: error: the stage is in no chapter",
                "Json/Stage/ChapterData.json: id 2: stageIds: error: stage 3 is already listed by "
                "chapter 1",
                "Json/Stage/ChapterData.json: id 2: stageIds: error: stage 99 is not in",
                "Json/Stage/ChapterData.json: id 2: prefabID: error: item 7777 (chapter panel)",
                "Json/Stage/ChapterData.json: id 1: stageIds: error: the panel "
                "\"Prefab/UI/Chapter/Chapter1\" has no point \"con_Point03\" for stage 3",
                "Json/Base/basedata.json: id 2: PicID: warning: piece 1 is empty",
                "Json/Base/basedata.json: id 2: PicID: warning: item 3002 (parcel picture) has "
                "prefabPath \"Texture/Block/Missing\", which names no sprite",
                "Json/Base/basedata.json: id 4: effID: error: item 4444 (parcel effect) is not in",
                "Json/Base/basedata.json: id 5: BlockDataList: error: the grid is empty",
                "Json/Base/basedata.json: id 6: BlockDataList: error: the grid has no cell of "
                "value 1",
                "Json/Base/basedata.json: id 3: id: warning: id used by an earlier row",
                "Json/Base/cardata.json: id 2: BlockDataList: error: the grid has no cell of value "
                "1",
                "Json/Base/cardata.json: id 2: GroupBaseID: warning: group 1 has no shape id",
                "Json/Base/cardata.json: id 2: GroupBaseID: warning: shape 55 is not in",
                "Json/GameItems/GameItems.json: id 50003: error: the diamond item has no row",
                "Json/GameItems/ForbiddenItems.json: id 2: iconPath: error: item 8888",
                "Json/GameItems/ForbiddenItems.json: id 3: iconPath: warning: item 6002 "
                "(forbidden-goods icon) has prefabPath \"\"",
                "Json/PlayerData/userlevel.json: id 2: level: error: row 2 holds level 3",
                "Json/PlayerData/userlevel.json: id 2: reward: warning",
            }},
        BrokenCase{"templates",
                   {
                       "Prefab/UI/Panel.prefab.json: node Panel: sprite: warning: names no "
                       "sprite resource \"Texture/UI/NoSuchFrame\"",
                       "Prefab/UI/Panel.prefab.json: node Panel/Car: clips: error: names no",
                       "Prefab/UI/Panel.prefab.json: node Panel/Inner: template: error: names no",
                       "Scene/Broken.prefab.json: error: the template cannot be read",
                   }},
        BrokenCase{"strings",
                   {
                       "Json/Strings/en.json: id hud.car: error: no text for this key, which "
                       "the game shows",
                       "Json/Strings/en.json: id only.zh: error: no text for this key, which "
                       "\"zh\" has",
                       "Json/Strings/zh.json: id stage_window.target: error: the values in "
                       "braces differ",
                       "Json/Strings/en.json: id report.lose_cars: error: the text is empty",
                       "Json/Strings/en.json: id map.daily_streak: error: \"{4}\" names a value "
                       "the game never fills (it fills \"{0}\" to \"{0}\")",
                       "Json/Strings/zh.json: id stage.2: error: \"{0}\" names a value the game "
                       "never fills (this text takes none)",
                       "Json/Strings/zh.json: id stage.1: error: the brace of \"{-1}\" opens no "
                       "value",
                       "Json/Strings/en.json: id level.1: error: the brace of \"{0\" opens no value",
                       "Prefab/UI/Label.prefab.json: node Label: LocalText.key: error: the "
                       "string table \"en\" has no text \"label.nowhere\"",
                   }}));

TEST(DataLoading, StrictErrorStopsTheTableButNotTheOthers) {
  data_test::LayeredApp assets("strict");
  assets.Start();
  // Set up before the first table is asked for, so that errors logged from that point on are
  // caught; the last check of this test needs them.
  engine::log::Capture log;
  auto& stages = StageTools::Instance();
  EXPECT_TRUE(stages.LoadFailed());
  // A failed table is left empty, so a lookup by id gives null and callers have to expect that
  // even for id 1.
  EXPECT_TRUE(stages.stageItems.empty());
  EXPECT_EQ(stages.GetStageItem(1), nullptr);
  EXPECT_TRUE(ChapterTools::Instance().LoadFailed());
  EXPECT_TRUE(BaseBlockDataTools::Instance().baseBlockDataItems.empty());
  EXPECT_TRUE(CarDataTools::Instance().carDataItems.empty());
  // Random picks have no valid index to draw from in an empty table, so they must answer null like
  // the lookups by id.
  EXPECT_EQ(CarDataTools::Instance().GetRandomBlockGroup(1), nullptr);
  EXPECT_EQ(CarDataTools::Instance().GetCarDataItemByStarNum(10), nullptr);
  EXPECT_EQ(BaseBlockDataTools::Instance().GetRandomBaseBlockDataItem(), nullptr);
  // Untouched tables load as usual.
  EXPECT_FALSE(GameItemTools::Instance().LoadFailed());
  EXPECT_EQ(UserLevelTools::Instance().GetCurrentLevel(100), 2);
  // Errors also reach the error log, with the file named.
  EXPECT_TRUE(log.Contains("Json/Stage/StageData.json: id 1: hazardIds: error:"));
}

TEST(DataLoading, MalformedSettingsFallBackToDefaults) {
  data_test::LayeredApp assets("wrong_shape");
  assets.Start();
  auto& settings = GameSettingTools::Instance();
  // LoadFailed is what tells the defaults below from a table that really holds 0 and false, since
  // the getters alone answer the same in both cases.
  EXPECT_TRUE(settings.LoadFailed());
  EXPECT_EQ(settings.InitGold(), 0);
  EXPECT_FALSE(settings.IsDebugMode());
  EXPECT_TRUE(ForbiddenTools::Instance().forbiddenItems.empty());
}

TEST(DataLoading, MissingTableIsReportedAndItsLookupsGiveNone) {
  data_test::LayeredApp assets;
  std::filesystem::remove(assets.Assets() / "Json/Base/cardata.json");
  assets.Start();
  EXPECT_EQ(CarDataTools::Instance().GetCarDataItem(1), nullptr);
  auto result = DataValidator::Validate();
  EXPECT_TRUE(result.HasError());
  // The baseIDs of the stages point into the missing table. Checking them anyway would add further
  // errors, so a count of 1 shows that references into a table that did not load are left alone.
  EXPECT_EQ(result.errors, 1u) << Joined(result.lines);  // no knock-on findings about cars
  EXPECT_TRUE(HasLineWith(result.lines,
                          "Json/Base/cardata.json: error: table not found (resource "
                          "\"Json/Base/cardata\")"))
      << Joined(result.lines);
}

TEST(DataLoading, RunningTheCheckTwiceReportsEachFindingOnce) {
  data_test::LayeredApp assets("rules");
  assets.Start();
  auto first = DataValidator::Validate();
  auto second = DataValidator::Validate();
  // Whole lists are compared, order included, so a run may not add to the findings of an earlier
  // one or leave anything behind that changes the next.
  EXPECT_EQ(first.lines, second.lines);
}

// Runs on the shipped assets instead of fixtures. Warnings are let through; an error fails it and
// the message lists all findings.
TEST(ShippedData, PassesTheCheck) {
  testing_support::TestApp app(testing_support::ShippedAssets());
  auto result = DataValidator::Validate();
  EXPECT_FALSE(result.HasError()) << Joined(result.lines);
}

namespace {

TEST(FillText, FillsEachValueOnceInOnePass) {
  struct Case {
    const char* pattern;
    std::initializer_list<std::string> values;
    const char* filled;
  };
  // The third case inserts "{1}" as a value and it must stay as it is, so filled text is not read
  // again. The fourth has an index past the values, a negative one and an unclosed brace, all
  // copied through. In the fifth "{00}" counts as index 0, while the unclosed "{1" stays although
  // a value 1 exists.
  for (const Case& c : {Case{"{0} of {1}", {"3", "5"}, "3 of 5"},
                        Case{"{1}{0}{1}", {"a", "b"}, "bab"},
                        Case{"{0} and {1}", {"{1}", "x"}, "{1} and x"},  // a value is not filled
                        Case{"{2} {-1} {0", {"a"}, "{2} {-1} {0"},
                        Case{"{00}{1", {"a", "b"}, "a{1"}}) {
    EXPECT_EQ(FillText(c.pattern, c.values), c.filled) << c.pattern;
  }
  std::string many;
  // 80000 times "{0}" is 240000 characters, and each filled place leaves 2, which gives the 160000
  // expected. A fill that shifted the rest of the text for every value would take time growing
  // with the square of the length.
  for (int i = 0; i < 80000; ++i) many += "{0}";
  EXPECT_EQ(FillText(many, {"ab"}).size(), 160000u);
}

}  // namespace
