// The autoplay bot: which stages it plays, and that it plays them through the
// screens to a result, printing one line each and a summary.
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/Autoplay.hpp"
#include "app/CommandLine.hpp"
#include "engine/Json.hpp"
#include "play/StageFixture.hpp"

namespace {

using stage_fixture::Game;
using stage_fixture::StageRow;

const std::vector<StageRow> kStages = {
    {1, "1", "2,1", 6, 3, 1.0, 8, "41:1"},
    {2, "2,1", "1,2", 8, 4, 1.0, 8, ""},
    {3, "3,3", "8", 6, 2, 1.0, 8, ""},
};

TEST(Autoplay, StageRanges) {
  Game g(kStages);
  struct Case {
    std::string text;
    std::vector<std::int32_t> stages;  // empty: refused
  } cases[] = {
      {"", {1, 2, 3}}, {"2", {2}},  {"1-3", {1, 2, 3}}, {"2-3", {2, 3}},
      {"3-1", {}},     {"0-2", {}}, {"x", {}},          {"1-", {}},
      {"1-2,1", {1, 2, 1}}, {"3,1-3", {3, 1, 2, 3}}, {"1,", {}}, {"1,,2", {}}, {"1-2,4", {}},
  };
  for (auto& c : cases) {
    std::string error;
    auto got = app::ParseStageRange(c.text, &error);
    if (c.stages.empty()) {
      EXPECT_FALSE(got) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
    } else {
      ASSERT_TRUE(got) << c.text << ": " << error;
      EXPECT_EQ(*got, c.stages) << c.text;
    }
  }
}

TEST(Autoplay, PlaysEachStageThroughTheScreensToAResult) {
  Game g(kStages);
  std::ostringstream out;
  app::Autoplay bot(g.t.App(), {1, 2, 3}, out);
  int frames = 0;
  while (bot.BeforeFrame() && frames < 60 * 600) {
    g.t.Frames(1);
    ++frames;
  }
  ASSERT_EQ(bot.Results().size(), 3u) << out.str();
  EXPECT_EQ(bot.ExitStatus(), 0);
  for (auto& r : bot.Results()) {
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.win) << r.Json();  // small stages with room to spare
    EXPECT_EQ(r.reason, "target");
    EXPECT_GE(r.loaded, r.target);
  }
  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("{\"stage\":1,\"result\":\"win\",\"reason\":\"target\",\"hearts\":3,", 0),
            0u)
      << line;
  std::getline(lines, line);
  std::getline(lines, line);
  std::getline(lines, line);
  EXPECT_EQ(line, "{\"summary\":{\"played\":3,\"won\":3,\"lost\":0}}");
  // The bot went through the stage window, which charged nothing here, and came
  // back to the main menu after each stage.
  EXPECT_TRUE(g.Ctl().currentStageBoards.empty());
  EXPECT_FALSE(g.Hud().GetNode()->ActiveSelf());
}

// Hands every whole line to a callback the moment it is written.
class LineSink : public std::streambuf {
 public:
  explicit LineSink(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}

 protected:
  int overflow(int c) override {
    if (c == '\n') {
      onLine_(line_);
      line_.clear();
    } else if (c != EOF) {
      line_ += static_cast<char>(c);
    }
    return c;
  }

 private:
  std::function<void(const std::string&)> onLine_;
  std::string line_;
};

engine::json::Value ReadSave(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto json = engine::json::Parse(text.str());
  EXPECT_TRUE(json) << file;
  return json ? *json : engine::json::Value();
}

// A stage's line promises that the stage is saved with everything it paid: a kill
// after the line loses none of it. So the files hold the gold and experience the line
// gives, and those already count this stage's payout.
TEST(Autoplay, EachLineComesOnceItsStageIsSavedWithItsPayout) {
  Game g(kStages);
  const auto datas = g.t.DataDir() / "Datas";
  int lines = 0;
  std::int64_t lastGold = -1;
  LineSink sink([&](const std::string& text) {
    auto line = engine::json::Parse(text);
    ASSERT_TRUE(line) << text;
    if (!line->contains("stage")) return;
    ++lines;
    auto player = ReadSave(datas / "PlayerData.json");
    auto bag = ReadSave(datas / "Knapsack.json");
    const std::string stage = std::to_string((*line)["stage"].get<int>());
    EXPECT_EQ(player["stageData"][stage], (*line)["hearts"]) << text;
    EXPECT_EQ((*line)["xp"].get<std::int64_t>(), 10 * lines) << "every stage pays 10: " << text;
    EXPECT_EQ(player["totalXP"], (*line)["xp"]) << text;
    ASSERT_EQ(bag.size(), 1u);
    EXPECT_EQ(bag[0]["num"], (*line)["gold"]) << text;
    EXPECT_GT((*line)["gold"].get<std::int64_t>(), lastGold) << "free stages only add gold";
    lastGold = (*line)["gold"].get<std::int64_t>();
  });
  std::ostream out(&sink);
  app::Autoplay bot(g.t.App(), {1, 2}, out);
  for (int frames = 0; bot.BeforeFrame() && frames < 60 * 600; ++frames) g.t.Frames(1);
  EXPECT_EQ(lines, 2);
}

TEST(Autoplay, AStageThatCannotStartIsReportedAndFailsTheRun) {
  auto stages = kStages;
  stages.push_back({4, "9", "2", 4, 1, 1.0, 8, ""});  // a car without cells
  Game g(stages);
  std::ostringstream out;
  app::Autoplay bot(g.t.App(), {4}, out);
  for (int frames = 0; bot.BeforeFrame() && frames < 600; ++frames) g.t.Frames(1);
  ASSERT_EQ(bot.Results().size(), 1u);
  EXPECT_FALSE(bot.Results()[0].started);
  EXPECT_NE(bot.ExitStatus(), 0);
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
            "{\"stage\":4,\"result\":\"lose\",\"reason\":\"refused\"}");
}

// Runs the bot over the stages and returns its results.
std::vector<app::AutoplayResult> RunBot(Game& g, std::vector<std::int32_t> stages,
                                        double mistakes) {
  std::ostringstream out;
  app::Autoplay bot(g.t.App(), std::move(stages), out, mistakes);
  for (int frames = 0; bot.BeforeFrame() && frames < 60 * 600; ++frames) g.t.Frames(1);
  EXPECT_EQ(bot.ExitStatus(), 0) << out.str();
  return bot.Results();
}

TEST(Autoplay, MistakeChanceGrowsWithBeltSpeedAndForbiddenShapes) {
  struct Case {
    double rate, moveTime;
    int shapes;
    double chance;
  } cases[] = {
      {0, 6, 2, 0},     {0.1, 12, 1, 0.1}, {0.1, 24, 1, 0.1},  // never below the rate
      {0.1, 6, 1, 0.2}, {0.1, 6, 3, 0.3},  {0.1, 6, 0, 0.2},
      {1, 12, 1, 0.9},  {0.5, 3, 2, 0.9},  // capped
  };
  for (auto& c : cases)
    EXPECT_NEAR(app::MistakeChance(c.rate, c.moveTime, c.shapes), c.chance, 1e-9)
        << c.rate << " " << c.moveTime << " " << c.shapes;
}

TEST(Autoplay, MistakesLoadForbiddenParcelsAndCostHearts) {
  // Half of the parcels are forbidden single cells; the 3 x 3 bed takes them all.
  const std::vector<StageRow> stages = {{5, "3", "2", 8, 4, 1.0, 8, "41:4"}};
  {
    Game g(stages);
    auto careful = RunBot(g, {5}, 0);
    ASSERT_EQ(careful.size(), 1u);
    EXPECT_TRUE(careful[0].win) << careful[0].Json();
    EXPECT_EQ(careful[0].hearts, 3);
  }
  {
    Game g(stages);
    auto sloppy = RunBot(g, {5}, 1);  // a forbidden parcel is misjudged 9 times in 10
    ASSERT_EQ(sloppy.size(), 1u);
    EXPECT_LT(sloppy[0].hearts, 3) << sloppy[0].Json();
    if (!sloppy[0].win) {
      EXPECT_EQ(sloppy[0].reason, "hearts");
    }
  }
}

TEST(Autoplay, MovesALoadToMakeRoomForAParcelThatDoesNotFit) {
  // A forbidden single cell put in the middle of the only 3 x 3 bed leaves no room
  // for a square; moved to a corner, it leaves room for one, which wins the stage.
  const std::vector<StageRow> stages = {{6, "3", "8", 4, 2, 1.0, 8, "41:1"}};
  Game g(stages);
  std::ostringstream out;
  app::Autoplay bot(g.t.App(), {6}, out);
  bool middle = false;
  for (int frames = 0; bot.BeforeFrame() && frames < 60 * 120; ++frames) {
    g.t.Frames(1);
    if (middle || !g.Ctl().currentStageData || !g.AtRest() || g.Ctl().currentSelBlock) continue;
    for (auto id : g.Parcels()) {
      auto* parcel = g.SceneMgr().GetParveloBlockCotroller(id);
      if (!parcel || !parcel->isErrorBlock || parcel->isInCar || !g.Hud().GetBlockItem(id))
        continue;
      engine::Vec3 centre;
      for (auto& cell : g.CarCells()) centre = centre + cell / 9;
      ASSERT_TRUE(g.Load(id, centre));
      middle = true;
      break;
    }
  }
  ASSERT_TRUE(middle) << "no forbidden parcel came";
  ASSERT_EQ(bot.Results().size(), 1u);
  EXPECT_TRUE(bot.Results()[0].win) << out.str();
  EXPECT_EQ(bot.Results()[0].hearts, 2);
}

TEST(Autoplay, MistakeFlagOnTheCommandLine) {
  auto parse = [](std::vector<std::string> args, std::string* error) {
    return app::ParseCommandLine(args, error);
  };
  std::string error;
  auto o = parse({"--autoplay", "1-3", "--bot-mistakes", "0.25"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_DOUBLE_EQ(o->botMistakes, 0.25);
  EXPECT_EQ(o->autoplayStages, "1-3");
  auto plain = parse({"--autoplay"}, &error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->botMistakes, 0);
  for (std::vector<std::string> bad : {std::vector<std::string>{"--autoplay", "--bot-mistakes"},
                                       {"--autoplay", "--bot-mistakes", "x"},
                                       {"--autoplay", "--bot-mistakes", "1.5"},
                                       {"--autoplay", "--bot-mistakes", "-0.1"},
                                       {"--bot-mistakes", "0.1"}}) {
    error.clear();
    EXPECT_FALSE(parse(bad, &error)) << bad.back();
    EXPECT_NE(error.find("--bot-mistakes"), std::string::npos) << error;
  }
  EXPECT_NE(app::Usage().find("--bot-mistakes"), std::string::npos);
}

}  // namespace
