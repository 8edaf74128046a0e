// Where the game's log lines go: every line into the log file; on standard error
// warnings and errors, and info lines only with --verbose.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/CommandLine.hpp"
#include "app/Game.hpp"
#include "engine/Log.hpp"
#include "framework/SingletonBase.hpp"
#include "support/TestApp.hpp"

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogOutput : public ::testing::TestWithParam<bool> {};

TEST_P(LogOutput, InfoLinesReachStandardErrorOnlyWhenVerbose) {
  const bool verbose = GetParam();
  testing_support::TempDir data;
  // A damaged save gives an error line; the parcels of a stage give info lines.
  testing_support::WriteFile(data.Path(), "Datas/PlayerData.json", "{");
  app::Options o;
  o.headless = true;
  o.seed = 1;
  o.autoplay = true;
  o.autoplayStages = "1-2";
  o.assets = testing_support::ShippedAssets();
  o.dataDir = data.Path();
  o.verbose = verbose;
  std::ostringstream out, err;
  net::quillfen::SingletonRegistry::ResetAll();
  // The switch is shared by the whole process and other tests turn it off, so it goes on before
  // the capture starts.
  engine::log::SetStderr(true);
  testing::internal::CaptureStderr();
  int status = app::RunGame(o, out, err);
  std::string stderrText = testing::internal::GetCapturedStderr();
  // The verbose setting could outlast this run, so it is cleared before the assertion below, which
  // leaves the test early on failure.
  engine::log::SetVerbose(false);
  ASSERT_EQ(status, 0) << err.str();

  std::string file = Read(data.Path() / "parvelo.log");
  EXPECT_NE(file.find("进度是"), std::string::npos);
  EXPECT_NE(file.find("[error] PlayerDataTools"), std::string::npos);
  EXPECT_NE(stderrText.find("[error] PlayerDataTools"), std::string::npos) << stderrText;
  // One check serves both modes: the info text must be present exactly when verbose is true.
  EXPECT_EQ(stderrText.find("进度是") != std::string::npos, verbose) << stderrText;
  if (!verbose) {
    // Searching backwards from position 0 can match only at the start of a line, so a prefix found
    // later in it does not count.
    std::istringstream lines(stderrText);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.rfind("[error] ", 0) == 0 || line.rfind("[warning] ", 0) == 0) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LogOutput, ::testing::Values(false, true), [](const auto& info) {
  return info.param ? std::string("Verbose") : std::string("Default");
});

TEST(LogFile, KeepsTheNewestLinesWithOneOlderFile) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  const fs::path file = dir.Path() / "parvelo.log";
  // An earlier run left a log past the limit.
  std::ofstream(file) << std::string(engine::log::kFileLimit + 10, 'x') << "\n";
  engine::log::OpenFile(file);
  // kFileLimit + 10 letters and a newline make kFileLimit + 11 bytes: opening moves the oversized
  // log aside whole.
  EXPECT_EQ(fs::file_size(fs::path(file.string() + ".1")), engine::log::kFileLimit + 11);
  // With its newline each message takes at least 1000 bytes; the older file may pass the limit by
  // less than that.
  const std::string line(999, 'y');
  for (int i = 0; i < 3000; ++i) engine::log::Info(line);
  engine::log::Info("the last line");
  engine::log::CloseFile();
  EXPECT_LT(fs::file_size(file), engine::log::kFileLimit);
  EXPECT_LT(fs::file_size(fs::path(file.string() + ".1")), engine::log::kFileLimit + 1000);
  EXPECT_FALSE(fs::exists(file.string() + ".2"));
  const std::string text = Read(file);
  // 13 characters and the newline make 14. With a shorter text the subtraction would wrap and
  // substr would throw.
  EXPECT_EQ(text.substr(text.size() - 14), "the last line\n");
}

}  // namespace
