// Stage results, the next stage, guides, the phone flag and the inventory's rules.
#include <gtest/gtest.h>

#include "ProgressTestSupport.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/PlayerDataTools.hpp"

using namespace progress_test;

namespace {

// ---- stage results (shipped tables: stages 1..30) ----

struct Passes {
  std::vector<std::pair<std::int32_t, std::int32_t>> wins;  // (stage, hearts), in order
  // -1 means that no stage counts as passed, or that no stage follows.
  std::int32_t current, next;
  // Stages with at least one heart, including ids that the stage table does not hold.
  std::vector<std::int32_t> all;
};

class StageResults : public ::testing::TestWithParam<Passes> {
 protected:
  testing_support::TestApp t;
};

// The next stage comes from the highest passed one and not from the first gap: wins on 1 and 3
// lead to 4 although 2 was not played. An id outside the table is listed by GetAllStages but does
// not become the current stage.
TEST_P(StageResults, TheHighestPassedStageDecidesTheNext) {
  auto& ctl = PlayerDataCtl::Instance();
  for (auto [stage, hearts] : GetParam().wins) ctl.PassStage(stage, hearts);
  EXPECT_EQ(ctl.GetCurrentStage(), GetParam().current);
  EXPECT_EQ(ctl.GetNextStageID(), GetParam().next);
  EXPECT_EQ(ctl.GetAllStages(), GetParam().all);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageResults,
    ::testing::Values(Passes{{}, -1, 1, {}},                           // a new player
                      Passes{{{1, 3}, {2, 1}}, 2, 3, {1, 2}},          //
                      Passes{{{1, 3}, {3, 2}}, 3, 4, {1, 3}},          // a gap: follow the highest
                      Passes{{{3, 2}, {1, 0}}, 3, 4, {3}},             // 0 hearts: not passed
                      Passes{{{1, 0}}, -1, 1, {}},                     //
                      Passes{{{29, 1}, {30, 2}}, 30, -1, {29, 30}},    // the last stage
                      // a stage beyond the table (an edited save) leaves the next one open
                      Passes{{{1, 3}, {2, 2}, {9999, 3}}, 2, 3, {1, 2, 9999}}));

TEST(PlayerProgress, ALaterWinReplacesTheHeartsAndIsPublishedAfterSaving) {
  testing_support::TestApp t;
  auto& ctl = PlayerDataCtl::Instance();
  EXPECT_EQ(ctl.GetStageStar(1), -1);
  EXPECT_EQ(ctl.GetPlayerLevel(), 1);

  // Reads the save file inside the callback, so fileThen holds what was on disk at the moment of
  // the event. A later event overwrites it.
  struct Receiver : engine::Object {
    std::vector<std::int32_t> got;
    std::string fileThen;
    std::filesystem::path file;
    void On(std::int32_t id) {
      got.push_back(id);
      fileThen = ReadText(file);
    }
  };
  auto receiver = std::make_shared<Receiver>();
  receiver->file = SaveFolder(t) / "PlayerData.json";
  // The listener is built from the raw pointer, so the shared_ptr has to stay alive while stages
  // are passed. The file path is set earlier because the callback reads it.
  net::quillfen::EventCenter::Instance().AddListener(
      net::quillfen::EventKey::PassNewStage,
      net::quillfen::Listener<std::int32_t>(receiver.get(), &Receiver::On));

  ctl.PassStage(1, 3);
  ctl.PassStage(1, 1);
  EXPECT_EQ(ctl.GetStageStar(1), 1) << "a worse later win replaces the better one";
  EXPECT_TRUE(ctl.IsPassStage(1));
  // Passing stage 1 a second time publishes again, so a listener can't take the event to mean a
  // first win.
  EXPECT_EQ(receiver->got, (std::vector<std::int32_t>{1, 1}));
  EXPECT_NE(receiver->fileThen.find(R"("stageData":{"1":1})"), std::string::npos)
      << "the file was written before the event";
  ctl.PassStage(2, 0);
  // A lost stage is recorded with 0 hearts, which differs from the -1 of a stage without a result.
  EXPECT_EQ(ctl.GetStageStar(2), 0);
  EXPECT_FALSE(ctl.IsPassStage(2));
}

TEST(PlayerProgress, GuidesChapterBoxesAndThePhoneDay) {
  testing_support::TestApp t;
  // A file without passGuides answers false and gains the map on the next save.
  WriteText(SaveFolder(t) / "PlayerData.json",
            R"({"stageData":{},"isShowPhone":false,"showTime":"2026-01-05T10:00:00+00:00"})");
  // The headless clock starts at midnight UTC on 1 January 2026, so this is 20:00 on the 5th, ten
  // hours after the saved showTime.
  t.Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + std::chrono::days(4) + 20h);
  auto& ctl = PlayerDataCtl::Instance();
  EXPECT_FALSE(ctl.IsPassGuide(0));
  EXPECT_FALSE(ctl.IsShowPhoneWindow()) << "the 5th, later that day";
  ctl.PassGuide(0);
  EXPECT_TRUE(ctl.IsPassGuide(0));
  EXPECT_NE(ReadText(SaveFolder(t) / "PlayerData.json").find(R"("passGuides":{"0":true})"),
            std::string::npos);
  EXPECT_FALSE(ctl.IsGetChapterBox(1));
  // Despite its name this call marks the box as taken; the query is IsGetChapterBox.
  ctl.GetChapterBox(1);
  EXPECT_TRUE(ctl.IsGetChapterBox(1));

  // Only the day number counts: 5 February is "the same day".
  t.Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + std::chrono::days(35));
  EXPECT_FALSE(ctl.IsShowPhoneWindow());
  t.Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + std::chrono::days(36));
  // This query also changes state: on a new day number it sets isShowPhone, so calling it is not
  // free of effects.
  EXPECT_TRUE(ctl.IsShowPhoneWindow()) << "the 6th: due again, and the flag is set";
  EXPECT_TRUE(ctl.playerData.isShowPhone);
  ctl.SetShowPhoneData(false);
  EXPECT_FALSE(ctl.IsShowPhoneWindow());
}

TEST(PlayerProgress, ProgressSurvivesARestart) {
  testing_support::TempDir data;
  // Resetting the singletons first makes the next Instance() calls load from the shared folder
  // instead of answering from memory.
  auto start = [&] {
    net::quillfen::SingletonRegistry::ResetAll();
    engine::AppConfig config;
    config.assets = SmallTables();
    config.dataDir = data.Path();
    return std::make_unique<engine::Application>(std::make_unique<engine::HeadlessPlatform>(),
                                                 config);
  };
  {
    // Held in an inner block so that the first application is destroyed before the second one
    // starts on the same folder.
    auto app = start();
    PlayerDataCtl::Instance().PassStage(1, 2);
    // The small tables ask 100 experience for the first level, so 150 gives level 2.
    PlayerDataCtl::Instance().ChangePlayerXP(150);
    KnapsackCtl::Instance().ChangeGold(100);
    KnapsackCtl::Instance().ChangeGold(-30);
    // Only 70 gold is held here (100 - 30), so taking 500 must change nothing.
    KnapsackCtl::Instance().ChangeGold(-500);  // refused
  }
  auto app = start();
  EXPECT_EQ(PlayerDataCtl::Instance().GetStageStar(1), 2);
  EXPECT_EQ(PlayerDataCtl::Instance().GetPlayerLevel(), 2);
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), 70);
  // Drops the singletons while their application still exists, so none is carried into the next
  // test.
  net::quillfen::SingletonRegistry::ResetAll();
}

// ---- inventory ----

struct Change {
  std::int32_t item;
  std::int64_t by;
  // The expected return value of ChangeItemNum.
  bool accepted;
};

struct InventoryCase {
  const char* what;
  std::vector<Change> changes;
  std::int64_t gold, diamonds;
  // Counts entries, not items: one spent down to 0 still has its entry.
  std::size_t entries;
};

class Inventory : public ::testing::TestWithParam<InventoryCase> {
 protected:
  testing_support::TestApp t{SmallTables()};
};

TEST_P(Inventory, ChangesFollowTheRulesAndRefusalsWriteNothing) {
  // A new player's bag is written as soon as the singleton exists. The loop depends on that, since
  // last_write_time throws when the file is missing.
  auto& bag = KnapsackCtl::Instance();
  auto file = SaveFolder(t) / "Knapsack.json";
  for (auto& c : GetParam().changes) {
    std::string before = ReadText(file);
    auto mtimeBefore = std::filesystem::last_write_time(file);
    EXPECT_EQ(bag.ChangeItemNum(c.item, c.by), c.accepted) << c.item << " by " << c.by;
    if (!c.accepted) {
      EXPECT_EQ(ReadText(file), before);
      // Equal text alone would not reveal a rewrite with the same content, hence the time stamp.
      EXPECT_EQ(std::filesystem::last_write_time(file), mtimeBefore) << "not even rewritten";
    }
  }
  EXPECT_EQ(bag.GetGold(), GetParam().gold);
  EXPECT_EQ(bag.GetDiamond(), GetParam().diamonds);
  EXPECT_EQ(bag.knapsackItems.size(), GetParam().entries);
  auto reloaded = PlayerDataTools::Instance().LoadPlayerData<std::vector<KnapsackItem>>("Knapsack");
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->size(), GetParam().entries) << "the file mirrors memory";
}

// A change of zero is accepted only for an item that already has an entry; otherwise it is refused
// and creates none. Adding 1 to INT64_MAX is refused rather than wrapped, and the old count stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, Inventory,
    ::testing::Values(
        InventoryCase{"spend all", {{50002, 100, true}, {50002, -100, true}}, 0, 0, 1},
        InventoryCase{"overspend", {{50002, 100, true}, {50002, -101, false}}, 100, 0, 1},
        InventoryCase{"zero on an item not held", {{50003, 0, false}, {50003, -1, false}}, 0, 0, 0},
        InventoryCase{"zero on a held item", {{50002, 5, true}, {50002, 0, true}}, 5, 0, 1},
        InventoryCase{"no row in the item table", {{99999, 5, false}}, 0, 0, 0},
        InventoryCase{"overflow", {{50002, INT64_MAX, true}, {50002, 1, false}}, INT64_MAX, 0, 1},
        InventoryCase{"two items in order", {{50003, 2, true}, {50002, 7, true}}, 7, 2, 2}));

TEST(InventoryOrder, EntriesKeepTheOrderOfFirstAdditionAndQueriesCreateNothing) {
  testing_support::TestApp t{SmallTables()};
  auto& bag = KnapsackCtl::Instance();
  EXPECT_EQ(bag.GetItemNum(50003), 0);
  EXPECT_TRUE(bag.knapsackItems.empty());
  // Diamonds come first so that the file order 50003, 50002 cannot be mistaken for sorting by id.
  // Going back to 0 leaves the entry in its place.
  bag.ChangeDiamond(1);
  bag.ChangeGold(3);
  bag.ChangeDiamond(-1);
  EXPECT_EQ(ReadText(SaveFolder(t) / "Knapsack.json"),
            R"([{"id":50003,"name":"钻石","num":0,"desc":"稀有货币"},)"
            R"({"id":50002,"name":"金币","num":3,"desc":"通用货币"}])");
}

}  // namespace
