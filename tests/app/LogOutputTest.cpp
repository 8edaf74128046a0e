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
  engine::log::SetStderr(true);
  testing::internal::CaptureStderr();
  int status = app::RunGame(o, out, err);
  std::string stderrText = testing::internal::GetCapturedStderr();
  engine::log::SetVerbose(false);
  ASSERT_EQ(status, 0) << err.str();

  std::string file = Read(data.Path() / "parvelo.log");
  EXPECT_NE(file.find("进度是"), std::string::npos);
  EXPECT_NE(file.find("[error] PlayerDataTools"), std::string::npos);
  EXPECT_NE(stderrText.find("[error] PlayerDataTools"), std::string::npos) << stderrText;
  EXPECT_EQ(stderrText.find("进度是") != std::string::npos, verbose) << stderrText;
  if (!verbose) {
    std::istringstream lines(stderrText);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.rfind("[error] ", 0) == 0 || line.rfind("[warning] ", 0) == 0) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LogOutput, ::testing::Values(false, true), [](const auto& info) {
  return info.param ? std::string("Verbose") : std::string("Default");
});

}  // namespace
