// The two save files: their exact form, round trips, tolerant reading, damaged files
// kept aside, failed writes keeping the old file.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProgressTestSupport.hpp"
#include "engine/Log.hpp"
#include "framework/IOTools.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/PlayerDataTools.hpp"

using namespace progress_test;
namespace fs = std::filesystem;

namespace {

// Gives each test its own app on the small tables with an empty data folder. Tests that need a
// file on disk write it before they first ask for a controller, since that first call loads the
// save or creates it. Later checks read either the raw text or the record through PlayerDataTools,
// past the controller's memory.
class SaveFiles : public ::testing::Test {
 protected:
  testing_support::TestApp t{SmallTables()};
  fs::path PlayerFile() const { return SaveFolder(t) / "PlayerData.json"; }
  fs::path KnapsackFile() const { return SaveFolder(t) / "Knapsack.json"; }
};

// Compares whole texts, so a change in member order, spacing, date form or escaping shows up here.
// The test clock starts at midnight UTC on 1 January 2026, so 250 ms later and 8 hours east it
// reads 08:00:00.25+08:00, without trailing zeros.
TEST_F(SaveFiles, ANewPlayerGetsBothFilesInTheirExactForm) {
  t.Platform().SetLocalOffset(8h);
  t.Platform().AdvanceClock(std::chrono::milliseconds(250));
  // Shows that the folder is made by the first save and not by starting the app.
  ASSERT_FALSE(fs::exists(SaveFolder(t)));

  // The offset and clock are set before this call, because a new record takes its two dates from
  // them when it's created.
  PlayerDataCtl::Instance();
  KnapsackCtl::Instance();

  EXPECT_EQ(ReadText(PlayerFile()),
            R"({"stageData":{},"passGuides":{},"getChapterBox":{},"isShowPhone":true,)"
            R"("showTime":"2026-01-01T08:00:00.25+08:00","totalXP":0,)"
            R"("lastGetTimeReword":"2026-01-01T08:00:00.25+08:00","isGetInitGuid":false})");
  EXPECT_EQ(ReadText(KnapsackFile()), "[]");

  // Gold creates its entry with the table's name, written as itself.
  ASSERT_TRUE(KnapsackCtl::Instance().ChangeGold(100));
  EXPECT_EQ(ReadText(KnapsackFile()),
            R"([{"id":50002,"name":"金币","num":100,"desc":"通用货币"}])");
  EXPECT_FALSE(fs::exists(SaveFolder(t) / "Knapsack.json.tmp")) << "no temporary file is left";
}

// Saves a record under one offset and loads it under another, to show that dates keep their
// instant while their written form follows the device.
TEST_F(SaveFiles, APlayerRecordComesBackWhole_AlsoInAnotherTimeZone) {
  t.Platform().SetLocalOffset(8h);
  t.Platform().AdvanceClock(std::chrono::microseconds(1234567));  // 1.234567 s
  auto& ctl = PlayerDataCtl::Instance();
  ctl.PassStage(12, 3);
  ctl.PassStage(3, 1);
  ctl.PassGuide(0);
  ctl.GetChapterBox(2);
  ctl.SetShowPhoneData(false);
  // Five billion doesn't fit in 32 bits, so this fails if the experience is narrowed anywhere on
  // the way to disk or back.
  ctl.ChangePlayerXP(5'000'000'000);
  ctl.GetInitGoid();
  // A copy of the record as saved, to compare with the one loaded below.
  PlayerData saved = ctl.playerData;
  EXPECT_NE(ReadText(PlayerFile()).find(R"("stageData":{"12":3,"3":1})"), std::string::npos)
      << "integer keys in insertion order";
  EXPECT_NE(ReadText(PlayerFile()).find(R"("showTime":"2026-01-01T08:00:01.234567+08:00")"),
            std::string::npos);

  // The device moves to New York time before the game starts again.
  t.Platform().SetLocalOffset(-5h);
  // Here the name carries its extension, elsewhere it's "PlayerData": both lead to the same file.
  auto loaded = PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData.json");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->stageData, saved.stageData);
  // Stage 12 was passed before stage 3, and that order has to survive loading. A map sorted by
  // number would put 3 first.
  EXPECT_EQ(std::vector<std::int32_t>({12, 3}),
            std::vector<std::int32_t>(
                {loaded->stageData->begin()->first, std::next(loaded->stageData->begin())->first}));
  EXPECT_EQ(loaded->passGuides, saved.passGuides);
  EXPECT_EQ(loaded->getChapterBox, saved.getChapterBox);
  EXPECT_FALSE(loaded->isShowPhone);
  EXPECT_TRUE(loaded->isGetInitGuid);
  EXPECT_EQ(loaded->totalXP, 5'000'000'000);
  // Equality goes by instant: 08:00:01.234567 at +08:00 and 19:00:01.234567 the evening before at
  // -05:00 are both 00:00:01.234567 UTC.
  EXPECT_EQ(loaded->showTime, saved.showTime) << "the same instant";
  EXPECT_EQ(loaded->lastGetTimeReword, saved.lastGetTimeReword);
  EXPECT_EQ(loaded->showTime.Offset(), -5h) << "expressed in the device's local time now";
  EXPECT_EQ(loaded->showTime.ToIso(), "2025-12-31T19:00:01.234567-05:00");
}

// Compares two levels of reading. The controller turns a missing map into an empty one, while
// LoadPlayerData returns the record as the file gives it, with missing maps left absent.
TEST_F(SaveFiles, ReadingMatchesNamesInAnyCaseAndFillsWhatIsMissing) {
  WriteText(PlayerFile(), R"({"STAGEDATA":{"1":2},"TotalXp":7,"unknown":[1,2]})");
  auto& ctl = PlayerDataCtl::Instance();
  EXPECT_EQ(ctl.GetStageStar(1), 2);
  EXPECT_EQ(ctl.GetPlayerXP(), 7);
  EXPECT_FALSE(ctl.IsPassGuide(0)) << "the missing map became an empty one";

  // A file of only {}: absent maps, false flags, 0 experience, the earliest dates.
  WriteText(PlayerFile(), "{}");
  auto bare = PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData");
  ASSERT_TRUE(bare);
  // Absent is not the same as empty here: code that loads a record this way has to check a map
  // before using it.
  EXPECT_FALSE(bare->stageData);
  EXPECT_FALSE(bare->passGuides);
  EXPECT_FALSE(bare->getChapterBox);
  EXPECT_FALSE(bare->isShowPhone);
  EXPECT_FALSE(bare->isGetInitGuid);
  EXPECT_EQ(bare->totalXP, 0);
  EXPECT_EQ(bare->showTime, LocalDateTime::MinValue());
  EXPECT_EQ(bare->lastGetTimeReword.ToIso(), "0001-01-01T00:00:00+00:00");

  // Null, empty and missing files load as nothing and are left alone.
  for (const char* text : {"null", "", "  \n"}) {
    WriteText(PlayerFile(), text);
    // No value means there is no record to read, which is different from damage: the file isn't
    // moved and isn't listed among the damaged ones.
    EXPECT_FALSE(PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData")) << text;
    EXPECT_TRUE(fs::exists(PlayerFile()));
  }
  EXPECT_TRUE(PlayerDataTools::Instance().DamagedFiles().empty());
  WriteText(KnapsackFile(), "[]");
  auto empty = PlayerDataTools::Instance().LoadPlayerData<std::vector<KnapsackItem>>("Knapsack");
  // An empty bag is a real save, so it must give a value that holds no items. Taken for nothing,
  // it would look like a missing file.
  ASSERT_TRUE(empty) << "the empty array is an empty list, not nothing";
  EXPECT_TRUE(empty->empty());
}

// The count -5 reads as a number but makes no sense as a count, so that item alone is treated as 0
// and reported with its place. The second item keeps its 4.
TEST_F(SaveFiles, ANegativeCountInTheBagIsReportedAndCountsAsNothing) {
  WriteText(
      KnapsackFile(),
      R"([{"id":50002,"name":"g","num":-5,"desc":""},{"id":50003,"name":"d","num":4,"desc":""}])");
  engine::log::Capture log;
  auto& bag = KnapsackCtl::Instance();
  EXPECT_EQ(bag.GetGold(), 0);
  EXPECT_EQ(bag.GetItemNum(50003), 4) << "the rest of the bag is kept";
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains("Knapsack.json: [0].num: item 50002 has the count -5"));
  EXPECT_TRUE(PlayerDataTools::Instance().DamagedFiles().empty()) << "nothing is set aside";
  ASSERT_TRUE(bag.ChangeGold(10));
  // The change starts from 0 and not from the -5 in the file, which would have given 5.
  EXPECT_EQ(bag.GetGold(), 10);
}

struct DamagedCase {
  // Picks which of the two save files is damaged; the other doesn't exist when the test starts.
  const char* file;
  const char* text;
};

class DamagedSave : public ::testing::TestWithParam<DamagedCase> {
 protected:
  testing_support::TestApp t{SmallTables()};
};

// Covers damage to the file as a whole, where nothing can be kept: it's moved aside and a new
// record takes its place. An older damaged file already holds the number 1, so the new one must
// take 2 and leave the older text alone.
TEST_P(DamagedSave, IsKeptAsideAndThePlayerStartsFresh) {
  const auto& c = GetParam();
  fs::path file = SaveFolder(t) / c.file;
  WriteText(file, c.text);
  WriteText(fs::path(file.string() + ".damaged-1"), "an older damaged file");
  engine::log::Capture log;

  // Both controllers are started whichever file is damaged. The other file is simply missing,
  // which is no error, so the counts below stay at exactly one.
  KnapsackCtl::Instance();
  auto& player = PlayerDataCtl::Instance();

  fs::path aside(file.string() + ".damaged-2");
  EXPECT_EQ(ReadText(aside), c.text) << "kept, under a name no file had";
  EXPECT_EQ(ReadText(fs::path(file.string() + ".damaged-1")), "an older damaged file");
  ASSERT_EQ(PlayerDataTools::Instance().DamagedFiles().size(), 1u);
  EXPECT_EQ(PlayerDataTools::Instance().DamagedFiles()[0].movedTo, aside.string());
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains(file.string())) << "the error names the file";
  EXPECT_EQ(player.GetCurrentStage(), -1);
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), 0);
  EXPECT_TRUE(fs::exists(file)) << "a fresh file was written in its place";
}

// Three kinds of damage: text that isn't JSON, files cut off in the middle of an object or a
// string, and complete JSON of the wrong type, such as a list or a number where the player's
// record belongs or an object where the bag's list does.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSave,
    ::testing::Values(DamagedCase{"PlayerData.json", "not json at all"},
                      DamagedCase{"PlayerData.json", R"({"stageData":{"1":3},"totalXP":12)"},
                      DamagedCase{"PlayerData.json", "[1,2,3]"},
                      DamagedCase{"PlayerData.json", "5"},
                      DamagedCase{"Knapsack.json", R"({"id":50002})"},
                      DamagedCase{"Knapsack.json", R"([{"id":50002,"name":"金)"}));

// A save is written to a .tmp file first, so when that can't be opened the real file hasn't been
// touched. The controller keeps the new result in memory, and a later save carries it to disk.
TEST_F(SaveFiles, AFailedWriteKeepsTheOldFileAndTheGameGoesOn) {
  auto& ctl = PlayerDataCtl::Instance();
  ctl.PassStage(1, 2);
  std::string before = ReadText(PlayerFile());

  // The temporary file cannot be made: a folder sits where it would go.
  fs::create_directories(SaveFolder(t) / "PlayerData.json.tmp");
  engine::log::Capture log;
  ctl.PassStage(2, 3);
  // Byte for byte the file from before, without stage 2.
  EXPECT_EQ(ReadText(PlayerFile()), before);
  EXPECT_EQ(ctl.GetStageStar(2), 3) << "the game keeps the result in memory";
  ASSERT_EQ(log.Count(engine::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains(PlayerFile().string()));
  EXPECT_TRUE(log.Contains("Is a directory")) << "and the reason";

  // Once the obstacle is gone the next save writes everything.
  fs::remove(SaveFolder(t) / "PlayerData.json.tmp");
  // Passing a guide has nothing to do with stages, but a save writes the whole record, so stage 2
  // reaches the disk with it.
  ctl.PassGuide(0);
  auto loaded = PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded->stageData->Find(2), 3);
}

// If the damaged file can't be set aside, saving over it would destroy the one copy of the
// player's data. So the game plays on in memory and leaves the file as it is, even after PassStage
// would normally save.
TEST_F(SaveFiles, ADamagedFileThatCannotBeMovedIsNeverOverwritten) {
  // Every aside name is taken, so the damaged file has to stay where it is.
  WriteText(PlayerFile(), "{broken");
  std::string aside = PlayerFile().string() + ".damaged-";
  WriteText(aside + "1", "x");
  // Takes the names 2 to 9999 with links to one small file, which is quicker than writing
  // thousands of files. With number 1 that uses up every number the search tries.
  for (int n = 2; n <= 9999; ++n) fs::create_hard_link(aside + "1", aside + std::to_string(n));
  engine::log::Capture log;
  auto& ctl = PlayerDataCtl::Instance();
  ctl.PassStage(1, 3);
  EXPECT_EQ(ReadText(PlayerFile()), "{broken");
  EXPECT_EQ(ctl.GetStageStar(1), 3) << "the game still runs";
  EXPECT_TRUE(log.Contains("cannot be moved aside"));
}

// Follows one failure through its life: it starts, repeats silently, clears when a save works, and
// is told anew when it returns. SavesFailing reports the state and can be asked repeatedly, while
// TakeFailureNotice hands out the notice once and then answers false.
TEST_F(SaveFiles, AFailedSaveIsTriedAgainWithTheNextChangeAndToldOnceUntilOneWorks) {
  auto& io = net::quillfen::IOTools::Instance();
  auto& player = PlayerDataCtl::Instance();
  // Started before the obstacle is put in place, so its first save is already done and doesn't
  // count as the next save below.
  KnapsackCtl::Instance();
  EXPECT_FALSE(io.SavesFailing());
  EXPECT_FALSE(io.TakeFailureNotice());

  const fs::path blocker = SaveFolder(t) / "PlayerData.json.tmp";
  fs::create_directories(blocker);  // the disk refuses the player's file
  engine::log::Capture log;
  player.PassStage(1, 3);
  EXPECT_TRUE(io.SavesFailing());
  EXPECT_TRUE(io.TakeFailureNotice());
  player.PassStage(2, 3);
  EXPECT_FALSE(io.TakeFailureNotice()) << "told once, not at every save";
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u) << "the same failure is logged once";
  // The file still holds the new player's record, since both stage results have so far failed to
  // reach it.
  EXPECT_EQ(ReadText(PlayerFile()).find(R"("1":3)"), std::string::npos);

  // The next save of any file tries the player's file again.
  fs::remove(blocker);
  // Changing gold saves the bag, and the same step retries the player's file that failed earlier.
  // No change to the player is needed.
  ASSERT_TRUE(KnapsackCtl::Instance().ChangeGold(5));
  EXPECT_FALSE(io.SavesFailing());
  // Both stages arrive together, because the retry writes the newest record and not the text of
  // the first failed attempt.
  EXPECT_NE(ReadText(PlayerFile()).find(R"("stageData":{"1":3,"2":3})"), std::string::npos);
  EXPECT_FALSE(io.TakeFailureNotice());

  // Failing again after a save that worked is told again.
  fs::create_directories(blocker);
  player.PassStage(3, 3);
  EXPECT_TRUE(io.TakeFailureNotice());
}

// BackgroundSaves switches the writing to the background for as long as it lives. Within the inner
// scope a true from WriteFile means the text was accepted, not that it's on disk; ReadFile and
// Flush wait for the pending writes, and leaving the scope writes what is left.
TEST_F(SaveFiles, InTheBackgroundTheNewestTextReachesTheDiskAndFailuresAreStillLogged) {
  auto& io = net::quillfen::IOTools::Instance();
  const std::string folder = SaveFolder(t).string();
  const fs::path notes = SaveFolder(t) / "Notes.json";
  const fs::path notesTemp = SaveFolder(t) / "Notes.json.tmp";
  {
    net::quillfen::BackgroundSaves background;
    ASSERT_TRUE(io.SavingInBackground());
    for (const char* text : {"[1]", "[1,2]", "[1,2,3]"})
      EXPECT_TRUE(io.WriteFile(folder, "Notes.json", text)) << "handed over";
    // Reads through IOTools, which waits. ReadText opens the file directly, so it's used further
    // down only after Flush or the end of the scope.
    EXPECT_EQ(io.ReadFile(notes.string()), "[1,2,3]") << "a read waits for the writes";

    // A failed write is reported at the next flush, and the old file is kept.
    fs::create_directories(notesTemp);
    engine::log::Capture log;
    // Returns true although the folder in the way will make the write fail: the outcome isn't
    // known until the flush.
    EXPECT_TRUE(io.WriteFile(folder, "Notes.json", "[4]"));
    io.Flush();
    EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
    EXPECT_TRUE(log.Contains(notes.string()));
    EXPECT_EQ(ReadText(notes), "[1,2,3]");
    // The folder has to go while saves are still being written, so that nothing stands in the way
    // when the scope ends.
    fs::remove(notesTemp);

    // The game's own saves go the same way; the last ones are written when it ends.
    PlayerDataCtl::Instance().PassStage(2, 3);
    KnapsackCtl::Instance().ChangeGold(40);
  }
  EXPECT_FALSE(io.SavingInBackground());
  // Neither save was flushed by the test, so finding them on disk shows that the end of the scope
  // waited for them.
  EXPECT_NE(ReadText(PlayerFile()).find(R"("stageData":{"2":3})"), std::string::npos);
  EXPECT_NE(ReadText(KnapsackFile()).find(R"("num":40)"), std::string::npos);
  EXPECT_FALSE(fs::exists(SaveFolder(t) / "Knapsack.json.tmp")) << "no temporary file is left";
}

// With no data folder in the config the game runs in memory alone. ChangeGold still answers true,
// because its result is about the gold and not about saving.
TEST(SaveFolder, WithoutADataDirectoryNothingIsWritten) {
  testing_support::TempDir dir;
  engine::AppConfig config;
  config.assets = SmallTables();
  // Controllers from an earlier test would still hold that test's data and paths, so they're
  // dropped before the app is built.
  net::quillfen::SingletonRegistry::ResetAll();
  engine::Application app(std::make_unique<engine::HeadlessPlatform>(), config);
  PlayerDataCtl::Instance().PassStage(1, 3);
  EXPECT_TRUE(KnapsackCtl::Instance().ChangeGold(5));
  EXPECT_TRUE(PlayerDataTools::Instance().filePath.empty());
  // An empty path joined with the folder name would point to the root of the disk, so this checks
  // that nothing was made there.
  EXPECT_FALSE(fs::exists("/Datas"));
  // Dropped again so that later tests don't meet controllers that were set up without a save
  // folder.
  net::quillfen::SingletonRegistry::ResetAll();
}

}  // namespace

namespace {

// The empty date west of UTC, or a date near year 9999 east of it, must still be
// written in a form that reads back (it once wrote year 0 and the save was lost).
TEST(SaveDates, DatesAtTheEndsOfTheCalendarStayReadableInEveryOffset) {
  // Combines five device offsets with four dates at the ends of the calendar, twenty round trips
  // in all. Each date is read, written in the device's offset and read again.
  for (int offsetHours : {-12, -5, 0, 9, 14}) {
    std::chrono::minutes offset(offsetHours * 60);
    // The last two lie past an end in UTC: their offset carries them over.
    for (const char* text : {"0001-01-01T00:00:00+00:00", "9999-12-31T23:59:59+00:00",
                             "9999-12-31T23:59:59.9999999-13:00", "0001-01-01T00:30:00+01:00"}) {
      // The last two texts are valid as written but leave the calendar in UTC: 23:59:59 at -13:00
      // falls on the first day of year 10000, and 00:30 at +01:00 on the last day of year 0.
      auto read = LocalDateTime::ParseIso(text, offset);
      ASSERT_TRUE(read) << text;
      // Moving a date near an end to the device's offset could push its year out of range, so the
      // written text is parsed again rather than just looked at.
      std::string written = read->WithOffset(offset).ToIso();
      auto again = LocalDateTime::ParseIso(written, offset);
      ASSERT_TRUE(again) << written << " at " << offsetHours << " h";
      EXPECT_EQ(again->Instant(), read->Instant()) << written << ": the same instant";
      // The form must settle after one save, or the date's text would change with each start and
      // save.
      EXPECT_EQ(again->WithOffset(offset).ToIso(), written) << "a second save writes the same text";
    }
  }
}

}  // namespace

namespace {

// Files on the disk behind a store that answers later than the write, as a browser's
// does: the test says what it answers.
class LateStore final : public engine::Storage {
 public:
  // Set by the test between calls to choose what the store reports next. It has no effect on the
  // writes themselves.
  Kept answer = Kept::kAll;
  std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes,
                                      std::string* error) override {
    return disk_->ReadFile(path, maxBytes, error);
  }
  std::optional<std::string> MoveAside(const std::string& path, std::string* error) override {
    return disk_->MoveAside(path, error);
  }
  std::optional<std::string> CopyAside(const std::string& path, std::string* error) override {
    return disk_->CopyAside(path, error);
  }
  bool MakeFolder(const std::string& dir, std::string* error) override {
    return disk_->MakeFolder(dir, error);
  }
  bool RemoveFile(const std::string& path, std::string* error) override {
    return disk_->RemoveFile(path, error);
  }
  // Gives a reason on refusal alone, and only if the caller passed a place for it.
  Kept WritesKept(std::string* why) override {
    if (why && answer == Kept::kRefused) *why = "the quota is full";
    return answer;
  }

 protected:
  // The write goes straight to the disk and its success is reported at once. Whether it's kept is
  // a separate question that WritesKept answers later.
  bool Write(const std::string& dir, const std::string& name, std::string_view text,
             std::string* error) override {
    return disk_->WriteFile(dir, name, text, error);
  }

 private:
  std::unique_ptr<engine::Storage> disk_ = engine::MakePosixStorage();
};

}  // namespace

// Makes one save and then changes only the store's answer, so each change in SavesKept,
// SavesFailing and the notice comes from the store and not from another write.
TEST(LateStoreSaves, AreKeptOnlyOnceTheStoreSaysSo_AndARefusalIsToldWithoutAnotherSave) {
  using Kept = engine::Storage::Kept;
  // Declared before the app, so it's destroyed after it.
  testing_support::FreshSingletons fresh;
  testing_support::TempDir data;
  engine::AppConfig config;
  config.dataDir = data.Path();
  auto store = std::make_unique<LateStore>();
  // Taken before the store is moved into the app, which owns it from then on. The pointer is good
  // for as long as the app lives.
  LateStore* late = store.get();
  engine::Application app(std::make_unique<engine::HeadlessPlatform>(), config, std::move(store));
  auto& io = net::quillfen::IOTools::Instance();

  ASSERT_TRUE(io.WriteFile(data.Path().string(), "PlayerData.json", "{}"));
  // The result has three states: true when the store kept the saves, no value while it hasn't
  // decided and false when it refused them.
  EXPECT_EQ(io.SavesKept(), true);
  late->answer = Kept::kWaiting;
  EXPECT_EQ(io.SavesKept(), std::nullopt) << "not yet told as kept";
  // Waiting isn't failing, so the player gets no notice until the store gives an answer.
  EXPECT_FALSE(io.SavesFailing());
  EXPECT_FALSE(io.TakeFailureNotice());

  late->answer = Kept::kRefused;
  EXPECT_EQ(io.SavesKept(), false);
  EXPECT_TRUE(io.SavesFailing());
  EXPECT_TRUE(io.TakeFailureNotice()) << "the player is told at once";
  EXPECT_FALSE(io.TakeFailureNotice()) << "and once";

  late->answer = Kept::kAll;
  EXPECT_EQ(io.SavesKept(), true);
  EXPECT_FALSE(io.SavesFailing());
  late->answer = Kept::kRefused;
  // SavesKept isn't called between the refusal and this line, so TakeFailureNotice has to ask the
  // store by itself.
  EXPECT_TRUE(io.TakeFailureNotice()) << "failing again after the store took the saves is told again";
}
