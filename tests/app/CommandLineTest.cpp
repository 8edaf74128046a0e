/*
 * Parses argument words into options, then skips parsing and hands hand-built options to the
 * game's entry function. Runs write to string streams and a temporary data directory, so the exit
 * status, messages and log file can be read afterwards. Singletons outlive a run, so each run is
 * preceded by a reset.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/CommandLine.hpp"
#include "app/Game.hpp"
#include "framework/SingletonBase.hpp"
#include "support/TestApp.hpp"

namespace {

// Cuts at whitespace and knows no quotes, so an option value with a space in it can't be tried
// here.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CommandLine, ReadsEveryOption) {
  std::string error;
  auto o = app::ParseCommandLine(
      Split("--headless --data-dir d --assets a --seed 7 --seconds 2.5 --frames 9 --script s.txt "
            "--autoplay 3-5 --screenshot out.png --window 1080x2340 --verbose"),
      &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->dataDir, "d");
  EXPECT_EQ(o->assets, "a");
  EXPECT_EQ(o->seed, 7u);
  EXPECT_DOUBLE_EQ(o->seconds, 2.5);
  EXPECT_EQ(o->frames, 9);
  EXPECT_EQ(o->script, "s.txt");
  EXPECT_TRUE(o->autoplay);
  EXPECT_EQ(o->autoplayStages, "3-5");
  EXPECT_EQ(o->screenshot, "out.png");
  EXPECT_EQ(o->windowWidth, 1080);
  EXPECT_EQ(o->windowHeight, 2340);
  EXPECT_TRUE(o->verbose);
  // The stage list after --autoplay is optional: a following word that is itself an option, here
  // --headless, is not taken as the list, which stays empty.
  auto bare = app::ParseCommandLine(Split("--autoplay --headless"), &error);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->autoplay && bare->headless && bare->autoplayStages.empty());
}

TEST(CommandLine, RefusesBadOptionsWithAReason) {
  for (const char* line : {"--seed", "--seed x", "--seconds -1", "--frames 1.5", "--bogus",
                           "--data-dir", "--window 1080", "--window 0x0", "--window 1080x-5",
                           "--window axb", "--window 99999x99999"}) {
    // Fresh for each line, so a message left by an earlier case can't satisfy the check that a
    // reason was given.
    std::string error;
    EXPECT_FALSE(app::ParseCommandLine(Split(line), &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(Startup, HeadlessRunOnShippedDataExitsCleanly) {
  testing_support::TempDir data;
  app::Options o;
  o.headless = true;
  o.frames = 30;
  o.seed = 3;
  o.assets = testing_support::ShippedAssets();
  o.dataDir = data.Path();
  std::ostringstream out, err;
  net::quillfen::SingletonRegistry::ResetAll();
  EXPECT_EQ(app::RunGame(o, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("ran 30 frames"), std::string::npos) << out.str();
  EXPECT_TRUE(std::filesystem::exists(data.Path() / "parvelo.log"));
}

TEST(Startup, BrokenTablesStopTheGameWithAMessage) {
  testing_support::TempDir assets, data;
  // The array and its object are never closed, so reading the table fails.
  testing_support::WriteFile(assets.Path(), "Json/Stage/StageData.json", "[{\"id\": 1,");
  app::Options o;
  o.headless = true;
  o.frames = 5;
  o.assets = assets.Path();
  o.dataDir = data.Path();
  std::ostringstream out, err;
  net::quillfen::SingletonRegistry::ResetAll();
  EXPECT_EQ(app::RunGame(o, out, err), 1);
  EXPECT_NE(err.str().find("Json/Stage/StageData.json: error: "), std::string::npos) << err.str();
  net::quillfen::SingletonRegistry::ResetAll();
  o.validateData = true;
  // With validateData the finding goes to the first stream; err still holds the earlier run's
  // text, so the check reads a new stream.
  std::ostringstream vout;
  EXPECT_EQ(app::RunGame(o, vout, err), 1);
  EXPECT_NE(vout.str().find("StageData.json"), std::string::npos);
}

}  // namespace
