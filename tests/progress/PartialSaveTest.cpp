// A save file that reads as JSON of the right shape keeps what can be read: a member
// that cannot be read takes its starting value, an entry that cannot be read is left
// out, each is reported with the file and its place, and the file as it was is kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgressTestSupport.hpp"
#include "engine/Log.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/PlayerDataTools.hpp"

namespace {

namespace fs = std::filesystem;
using namespace progress_test;

// Gives each test a fresh app on the small tables and one shared check for a repaired save. A test
// writes a faulty file, starts a log capture and then asks for the controller, in that order,
// because the controller's first use reads the file and writes the report.
class PartialSave : public ::testing::Test {
 protected:
  testing_support::TestApp t{SmallTables()};
  fs::path File(const char* name) const { return SaveFolder(t) / name; }
  // Checks the report and the copy kept of `text`, which was in `name`.
  void ExpectReportedAndKept(const engine::log::Capture& log, const char* name,
                             const std::string& text, std::vector<std::string> places) {
    fs::path file = File(name);
    // One error covers the whole file, however many places it names.
    EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
    for (auto& place : places) EXPECT_TRUE(log.Contains(place)) << "the report names " << place;
    EXPECT_TRUE(log.Contains(file.string())) << "and the file";
    EXPECT_EQ(ReadText(fs::path(file.string() + ".damaged-1")), text) << "kept as it was";
    // The two lists tell the outcomes apart: DamagedFiles holds files given up as a whole,
    // RepairedFiles those read in part. A repaired file must appear in the second alone.
    EXPECT_TRUE(PlayerDataTools::Instance().DamagedFiles().empty()) << "nobody starts afresh";
    // Stops the check here when the list is empty, because the next line reads its first entry.
    ASSERT_EQ(PlayerDataTools::Instance().RepairedFiles().size(), 1u);
    EXPECT_EQ(PlayerDataTools::Instance().RepairedFiles()[0].movedTo, file.string() + ".damaged-1");
  }
};

// Mixes good members with four faults: a word for a number in stageData, a key that isn't a
// number, a quoted totalXP and a date that doesn't parse. The good entries around them must
// survive, and all four places must be named.
TEST_F(PartialSave, ThePlayerRecordKeepsEveryMemberThatReads) {
  const std::string text =
      R"({"stageData":{"1":3,"2":"three","x":1,"4":2},"passGuides":{"0":true},)"
      R"("getChapterBox":{"1":true},"isShowPhone":false,"showTime":"2025-06-01T10:00:00+00:00",)"
      R"("totalXP":"50","lastGetTimeReword":"yesterday","isGetInitGuid":true})";
  WriteText(File("PlayerData.json"), text);
  engine::log::Capture log;
  auto& player = PlayerDataCtl::Instance();

  EXPECT_EQ(player.GetStageStar(1), 3);
  // -1 is the answer for a stage without a result, so the entry "2" is gone rather than read as 0
  // stars.
  EXPECT_EQ(player.GetStageStar(2), -1) << "the entry that cannot be read is left out";
  EXPECT_EQ(player.GetStageStar(4), 2) << "and the entries after it kept";
  EXPECT_TRUE(player.IsPassGuide(0));
  EXPECT_TRUE(player.IsGetChapterBox(1));
  EXPECT_FALSE(player.playerData.isShowPhone);
  EXPECT_EQ(player.playerData.showTime.ToIso(), "2025-06-01T10:00:00+00:00");
  EXPECT_TRUE(player.IsGetInitGuid());
  // Unreadable members take a new player's values.
  EXPECT_EQ(player.GetPlayerXP(), 0);
  // This is the test clock's time, which a new player gets, and not the earliest date that a
  // member missing from the file takes.
  EXPECT_EQ(player.GetLastGetTimeRewordTime().ToIso(), "2026-01-01T00:00:00+00:00");
  ExpectReportedAndKept(log, "PlayerData.json", text,
                        {"totalXP: expected a number", "stageData.2: expected a number",
                         "stageData.x: the member name is not a whole number",
                         "lastGetTimeReword: \"yesterday\" is not a date"});

  // The next save writes the record as it was read; the copy stays as it was.
  player.PassStage(5, 1);
  // Loads from disk past the controller, whose copy in memory would hold both stages even if the
  // save had failed.
  auto again = PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->stageData->Find(1), 3);
  EXPECT_EQ(*again->stageData->Find(5), 1);
  EXPECT_EQ(ReadText(fs::path(File("PlayerData.json").string() + ".damaged-1")), text);
}

// The text is well-formed JSON but goes past what the reader accepts: 1e400 and -1e999 lie outside
// the range of a double, about 1.8e308, and 300 nested arrays exceed the 256 levels allowed. Each
// costs its own member or entry, and the members after it are still read.
TEST_F(PartialSave, ValuesBeyondTheReadersLimitsCostTheirMemberAlone) {
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  const std::string text = R"({"stageData":{"1":3,"2":1e400,"3":2},"passGuides":{"0":true},)"
                           R"("getChapterBox":)" +
                           deep + R"(,"totalXP":-1e999,"isGetInitGuid":true})";
  WriteText(File("PlayerData.json"), text);
  engine::log::Capture log;
  auto& player = PlayerDataCtl::Instance();
  EXPECT_EQ(player.GetStageStar(1), 3);
  EXPECT_EQ(player.GetStageStar(2), -1);
  EXPECT_EQ(player.GetStageStar(3), 2);
  EXPECT_TRUE(player.IsPassGuide(0)) << "the finished tutorial stays finished";
  EXPECT_TRUE(player.IsGetInitGuid());
  EXPECT_FALSE(player.IsGetChapterBox(1));
  EXPECT_EQ(player.GetPlayerXP(), 0);
  // Column 25 can be counted in the text: the opening up to the inner brace takes 14 characters,
  // the entry for stage 1 with its comma 6 and the key "2" with its colon 4, so the number starts
  // at 25.
  ExpectReportedAndKept(log, "PlayerData.json", text,
                        {"stageData.2: line 1, column 25: the number 1e400 is too large",
                         "getChapterBox: line 1, column ", "nested deeper than 256 levels",
                         "totalXP: line 1, column "});
}

// Loads twice. The first load repairs, reports and saves, and the second reads what that left on
// disk and must find nothing to report. If the repair stayed in memory, each start would report
// the same damage and make another copy.
TEST_F(PartialSave, TheRepairedRecordIsSavedAtOnceSoTheNextStartFindsNoDamage) {
  const std::string text = R"({"stageData":{"1":3},"totalXP":"lots","isGetInitGuid":true})";
  WriteText(File("PlayerData.json"), text);
  {
    engine::log::Capture log;
    // The inner scope ends this capture, so the one below starts counting at zero.
    EXPECT_EQ(PlayerDataCtl::Instance().GetStageStar(1), 3);
    ExpectReportedAndKept(log, "PlayerData.json", text, {"totalXP: expected a number"});
  }
  // What the next start reads: the repaired record, whole.
  engine::log::Capture log;
  auto again = PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->stageData->Find(1), 3);
  EXPECT_TRUE(again->isGetInitGuid);
  EXPECT_EQ(log.Count(engine::log::Level::Error), 0u) << "the damage is not found again";
  EXPECT_FALSE(fs::exists(File("PlayerData.json").string() + ".damaged-2")) << "nor copied again";
}

// -50 is a proper number, so reading succeeds. It's the value that breaks the rule, and it's
// raised to 0, reported and saved back, while the rest of the record stays.
TEST_F(PartialSave, ExperienceBelowZeroCountsAsZero) {
  WriteText(File("PlayerData.json"), R"({"stageData":{"1":3},"totalXP":-50})");
  engine::log::Capture log;
  EXPECT_EQ(PlayerDataCtl::Instance().GetPlayerXP(), 0);
  EXPECT_EQ(PlayerDataCtl::Instance().GetStageStar(1), 3);
  EXPECT_TRUE(log.Contains("totalXP: -50 is below 0; it counts as 0"));
  auto again = PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->totalXP, 0) << "and is saved so";
}

// Places in a list begin with the index counted from 0, so the second entry's fault is reported at
// [1].num. The gold before it keeps its 300.
TEST_F(PartialSave, TheBagKeepsTheEntriesThatRead) {
  const std::string text =
      R"([{"id":50002,"name":"金币","num":300,"desc":""},{"id":50003,"num":"lots"}])";
  WriteText(File("Knapsack.json"), text);
  engine::log::Capture log;
  auto& bag = KnapsackCtl::Instance();
  EXPECT_EQ(bag.GetGold(), 300);
  EXPECT_EQ(bag.GetItemNum(50003), 0);
  ExpectReportedAndKept(log, "Knapsack.json", text, {"[1].num: expected a number"});
}

}  // namespace
