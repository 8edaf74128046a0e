// Items, settings, the level walk, sprites and the debug log.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "DataTestSupport.hpp"
#include "data/DebugTools.hpp"
#include "data/GameItemTools.hpp"
#include "data/GameSettingTools.hpp"
#include "data/SpriteTools.hpp"
#include "data/UserLevelTools.hpp"

namespace {

// Checks what the level, item, settings, debug and sprite services answer on two fixture sets,
// "good" with debug mode off and "quirks" with it on. A test sets up its application on one set
// before it asks for a service's Instance(), so that the service works on that set's tables. Log
// captures show which messages debug mode lets through, and the resource store's load counter
// shows whether a sprite came from a cache or was loaded again.
int LinesWith(const engine::log::Capture& log, std::string_view text) {
  int n = 0;
  for (auto& line : log.Lines())
    if (line.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace

// ---- levels (xp 100, 200, 300) ----

struct LevelCase {
  // Experience gathered over all levels, the only input of the walk.
  std::int64_t total;
  // One more than the number of rows whose needs the total covers, so it reaches 4 with a table of
  // three rows.
  std::int32_t level;
  // What is left after the needs of the finished levels are taken off: 299 - 100 = 199 in level 2.
  std::int32_t inLevel;
  // What the current level still needs: 200 - 199 = 1 for a total of 299, and 0 once the table is
  // passed.
  std::int64_t missing;
  // inLevel divided by the need of the level, but 0 for a negative total and beyond the table.
  float progress;
};

// Each case gets its own application, so nothing carries over from one total to the next.
class LevelWalk : public ::testing::TestWithParam<LevelCase> {
 protected:
  testing_support::TestApp app{data_test::Case("good")};
};

TEST_P(LevelWalk, TotalExperienceGivesLevelAndProgress) {
  const auto& c = GetParam();
  auto& levels = UserLevelTools::Instance();
  ASSERT_FALSE(levels.LoadFailed());
  EXPECT_EQ(levels.GetCurrentLevel(c.total), c.level);
  EXPECT_EQ(levels.GetPlayerCurrentLevelXP(c.total), c.inLevel);
  EXPECT_EQ(levels.GetUpdateRequireXP(c.total), c.missing);
  EXPECT_FLOAT_EQ(levels.GetPlayerLevelUpProgress(c.total), c.progress);
}

// Totals lie on and just below each limit: 100, then 100 + 200 = 300, then 300 + 300 = 600. For -5
// the missing amount grows to 100 + 5 = 105, while the progress stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Rows100To300, LevelWalk,
    ::testing::Values(LevelCase{0, 1, 0, 100, 0.0f}, LevelCase{99, 1, 99, 1, 0.99f},
                      LevelCase{100, 2, 0, 200, 0.0f},  // exactly the sum: the next level
                      LevelCase{299, 2, 199, 1, 199.0f / 200.0f}, LevelCase{300, 3, 0, 300, 0.0f},
                      LevelCase{599, 3, 299, 1, 299.0f / 300.0f},
                      LevelCase{600, 4, 0, 0, 0.0f},  // beyond the table
                      LevelCase{1'000'000'000'000, 4, 0, 0, 0.0f},
                      LevelCase{-5, 1, -5, 105, 0.0f},  // a negative total: no negative progress
                      // the most negative total: the counts saturate instead of overflowing
                      LevelCase{std::numeric_limits<std::int64_t>::min(), 1,
                                std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int64_t>::max(), 0.0f}));

TEST(LevelUp, IsPlayerUpdateComparesLevelsBeforeAndAfter) {
  testing_support::TestApp app(data_test::Case("good"));
  auto& levels = UserLevelTools::Instance();
  struct Case {
    std::int64_t base, add;
    bool up;
  };
  // 90 + 10 reaches the limit of 100, but 90 + 9 stops at 99. From 600 on there is no further
  // level to gain, and a negative addition that drops from level 2 to 1 is no level-up. The last
  // pair would overflow a plain 64-bit sum.
  const Case cases[] = {{90, 10, true},     {90, 9, false},
                        {600, 1000, false}, {0, 600, true},
                        {599, 1, true},     {50, 0, false},
                        {100, -1, false},   {std::numeric_limits<std::int64_t>::max(), 1, false}};
  for (auto& c : cases)
    EXPECT_EQ(levels.IsPlayerUpdate(c.base, c.add), c.up) << c.base << "+" << c.add;
  ASSERT_NE(levels.GetUserLevelItem(2), nullptr);
  EXPECT_EQ(levels.GetUserLevelItem(2)->designation, "熟手");
  // GetCurrentLevel can answer 4 here although the table has no such row, so a caller that looks
  // up the row of the current level must expect null.
  EXPECT_EQ(levels.GetUserLevelItem(4), nullptr);
}

TEST(LevelUp, EmptyTableIsLevelOneAndZeroElsewhere) {
  testing_support::TestApp app(data_test::Case("quirks"));  // userlevel.json holds []
  auto& levels = UserLevelTools::Instance();
  // An empty array is a valid table, not a failed load.
  ASSERT_FALSE(levels.LoadFailed());
  for (std::int64_t total : {0, 50, 100000}) {
    EXPECT_EQ(levels.GetCurrentLevel(total), 1);
    EXPECT_EQ(levels.GetPlayerCurrentLevelXP(total), 0);
    EXPECT_EQ(levels.GetUpdateRequireXP(total), 0);
    EXPECT_EQ(levels.GetPlayerLevelUpProgress(total), 0.0f);
  }
  // Both totals are level 1 when there are no rows, so no gain counts as a level-up.
  EXPECT_FALSE(levels.IsPlayerUpdate(0, 1000));
  EXPECT_EQ(levels.GetUserLevelItem(1), nullptr);
}

// ---- items and the debug log ----

struct DebugCase {
  const char* fixture;
  bool debug;
};

class ItemPaths : public ::testing::TestWithParam<DebugCase> {};

TEST_P(ItemPaths, MissingItemGivesEmptyPathAndLogsOnlyInDebugMode) {
  testing_support::TestApp app(data_test::Case(GetParam().fixture));
  auto& items = GameItemTools::Instance();
  // Makes sure the fixture really sets the mode that the case stands for; otherwise the count of
  // log lines below would prove nothing.
  ASSERT_EQ(GameSettingTools::Instance().IsDebugMode(), GetParam().debug);
  engine::log::Capture log;
  EXPECT_EQ(items.GetPrefabPathByID(123), "");
  EXPECT_EQ(LinesWith(log, "不存在对应的GameItem123"), GetParam().debug ? 1 : 0);
  // The debug flag also tells the fixtures apart: item 3001 has a different path in each, which
  // shows that the intended item table was read.
  EXPECT_EQ(items.GetPrefabPathByID(3001),
            "Texture/" + std::string(GetParam().debug ? "Test/Pic1" : "Block/Pic1"));
  // The row lookup tells a missing item by null, while the path lookup above gives an empty text.
  EXPECT_EQ(items.GetGameItemByID(123), nullptr);
}

INSTANTIATE_TEST_SUITE_P(DebugOnAndOff, ItemPaths,
                         ::testing::Values(DebugCase{"good", false}, DebugCase{"quirks", true}));

TEST(Items, RowsReadWithEveryField) {
  testing_support::TestApp app(data_test::Case("good"));
  const auto* gold = GameItemTools::Instance().GetGameItemByID(GameItemTools::GoldID);
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->name, "金币");
  EXPECT_EQ(gold->type, GameItemType::Special);
  EXPECT_EQ(gold->desc, "通用货币");
  EXPECT_FLOAT_EQ(GameItemTools::Instance().GetGameItemByID(3001)->volume, 1.5f);
}

TEST(Items, RepeatedIdGivesTheFirstRow) {
  testing_support::TestApp app(data_test::Case("quirks"));
  EXPECT_EQ(GameItemTools::Instance().GetGameItemByID(3001)->name, "一号图");
}

TEST(Settings, PropertiesReadTheRecord) {
  testing_support::TestApp app(data_test::Case("good"));
  auto& settings = GameSettingTools::Instance();
  // Checked first because a failed load also answers false for debug mode, which would let that
  // expectation pass for the wrong reason.
  ASSERT_FALSE(settings.LoadFailed());
  EXPECT_EQ(settings.InitGold(), 100);
  EXPECT_FALSE(settings.IsDebugMode());
  EXPECT_FLOAT_EQ(settings.ShowReportWindowDelay(), 1.5f);
  EXPECT_FLOAT_EQ(settings.WarningDelay(), 0.5f);
}

TEST(Debug, RunWithDebugLogsAFailureAndCarriesOn) {
  testing_support::TestApp app(data_test::Case("good"));
  engine::log::Capture log;
  bool ran = false;
  DebugTools::Instance().RunWithDebug([&] {
    ran = true;
    // Must not leave RunWithDebug: an exception that got out would end the test before the checks
    // below.
    throw std::runtime_error("boom");
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(LinesWith(log, "boom"), 1);
  DebugTools::Instance().Log("plain line");
  // Counts by level, so it also shows that the failure above was not logged as a plain line.
  EXPECT_EQ(log.Count(engine::log::Level::Plain), 1u);
  DebugTools::Instance().LogError("hidden outside debug mode");
  // LogError is silent with debug mode off, whereas the failure caught by RunWithDebug was logged
  // in the same mode.
  EXPECT_EQ(LinesWith(log, "hidden outside debug mode"), 0);
}

// ---- sprites ----

class Sprites : public ::testing::Test {
 protected:
  void SetUp() override { GameItemTools::Instance(); }  // its table counts as a load too
  // The counter runs on for the whole application, so tests note it beforehand and compare
  // differences.
  std::size_t Loads() { return app.App().Resources().LoadCount(); }
  // Has to stay above sprites: members are initialised in the order they are declared, and the
  // service is fetched by the initialiser below.
  testing_support::TestApp app{data_test::Case("good")};
  SpriteTools& sprites = SpriteTools::Instance();
};

TEST_F(Sprites, CachedRequestsLoadOnceUncachedOnesEveryTime) {
  auto& store = app.App().Resources();
  const std::string path = "Texture/Block/Pic1";
  std::size_t before = Loads();
  auto first = sprites.GetSpriteByResourcePath(path, true);
  store.ClearCache();  // so that only this service's cache can spare a load
  auto second = sprites.GetSpriteByResourcePath(path, true);
  ASSERT_NE(first, nullptr);
  // The same object comes back, not an equal copy.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->Width(), 96);
  EXPECT_EQ(Loads() - before, 1u);

  before = Loads();
  store.ClearCache();
  auto a = sprites.GetSpriteByResourcePath(path, false);
  store.ClearCache();
  auto b = sprites.GetSpriteByResourcePath(path, false);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  // The path is already in the service's cache at this point, so two loads show that an uncached
  // request does not read that cache either.
  EXPECT_EQ(Loads() - before, 2u);
  // The one entry is from the cached requests; the uncached ones added none.
  EXPECT_EQ(sprites.SpriteCache().size(), 1u);
}

TEST_F(Sprites, MissingPathIsCachedAsNone) {
  EXPECT_EQ(sprites.GetSpriteByResourcePath("Texture/Nothing", true), nullptr);
  // An entry holding null differs from no entry: it remembers that the path has no sprite. The
  // check must come before at(), which throws for a key that is absent.
  ASSERT_EQ(sprites.SpriteCache().count("Texture/Nothing"), 1u);
  EXPECT_EQ(sprites.SpriteCache().at("Texture/Nothing"), nullptr);
  EXPECT_EQ(sprites.GetSpriteByResourcePath("", false), nullptr);
}

TEST_F(Sprites, ItemSpritesAreLoadedUncachedAndMissingItemsTouchNothing) {
  std::size_t before = Loads();
  EXPECT_EQ(sprites.GetSpriteByGameItemID(424242), nullptr);
  // An unknown id ends at the item table, before any resource is asked for. The count can stay
  // equal only because SetUp has already loaded that table.
  EXPECT_EQ(Loads(), before);
  EXPECT_TRUE(sprites.SpriteCache().empty());

  auto icon = sprites.GetSpriteByGameItemID(6001);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Width(), 48);
  EXPECT_TRUE(sprites.SpriteCache().empty());
}
