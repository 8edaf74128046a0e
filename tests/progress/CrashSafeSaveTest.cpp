// Kills a saving game at random moments, hundreds of times, and then finds both save
// files whole: each parses completely and the pair holds the state before or after
// the interrupted save, never a mixture or a fragment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "ProgressTestSupport.hpp"
#include "engine/Json.hpp"
#include "engine/Log.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"

using namespace progress_test;
namespace fs = std::filesystem;

namespace {

constexpr int kKills = 300;
constexpr auto kTimeLimit = std::chrono::seconds(60);

// The child: starts the game on the shared data folder and saves without pause. Each
// step adds one experience (PlayerData.json) and then one gold (Knapsack.json), so on
// disk the experience is always the gold or one more.
[[noreturn]] void SaveForever(const fs::path& dataDir, int readyPipe) {
  engine::log::SetStderr(false);
  net::quillfen::SingletonRegistry::ResetAll();
  engine::AppConfig config;
  config.assets = SmallTables();
  config.dataDir = dataDir;
  engine::Application app(std::make_unique<engine::HeadlessPlatform>(), config);
  auto& player = PlayerDataCtl::Instance();
  auto& bag = KnapsackCtl::Instance();
  if (bag.GetGold() < player.GetPlayerXP()) bag.ChangeGold(player.GetPlayerXP() - bag.GetGold());
  bool told = false;
  for (;;) {
    player.ChangePlayerXP(1);
    bag.ChangeGold(1);
    if (!told) {
      char ready = 1;
      if (::write(readyPipe, &ready, 1) != 1) ::_exit(3);
      told = true;
    }
  }
}

// Reads a save file as its owner would, demanding that it parse without any issue and
// be exactly the compact form of what it holds.
template <class T>
T ReadWhole(const fs::path& file) {
  std::string text = ReadText(file);
  std::string error;
  auto json = engine::json::Parse(text, &error);
  EXPECT_TRUE(json) << file << ": " << error << "\n" << text;
  T record{};
  if (!json) return record;
  std::vector<engine::json::Issue> issues;
  engine::json::Reader::ReadValue(*json, record, "", &issues);
  EXPECT_TRUE(issues.empty()) << file << "\n" << text;
  EXPECT_EQ(engine::json::ToJson(record), text) << file;
  return record;
}

TEST(CrashSafeSave, KilledAtRandomMomentsTheSaveFilesStayWhole) {
  testing_support::TempDir data;
  std::mt19937 rng(20260101);
  std::uniform_int_distribution<int> waitMicros(0, 15000);
  const auto started = std::chrono::steady_clock::now();
  std::int64_t lastXP = 0;
  int kills = 0;

  for (; kills < kKills && std::chrono::steady_clock::now() - started < kTimeLimit; ++kills) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      SaveForever(data.Path(), pipeFds[1]);
    }
    ::close(pipeFds[1]);
    char ready = 0;
    ASSERT_EQ(::read(pipeFds[0], &ready, 1), 1) << "the child died before saving";
    ::close(pipeFds[0]);

    // Let it save for a random moment, then pull the plug.
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(waitMicros(rng));
    while (std::chrono::steady_clock::now() < until) {
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

    auto player = ReadWhole<PlayerData>(data.Path() / "Datas" / "PlayerData.json");
    auto items = ReadWhole<std::vector<KnapsackItem>>(data.Path() / "Datas" / "Knapsack.json");
    ASSERT_EQ(items.size(), 1u);
    std::int64_t gap = player.totalXP - items[0].num;
    ASSERT_TRUE(gap == 0 || gap == 1)
        << "experience " << player.totalXP << ", gold " << items[0].num << " after kill " << kills;
    ASSERT_GE(player.totalXP, lastXP) << "a save went backwards";
    ASSERT_GT(player.totalXP, 0);
    lastXP = player.totalXP;
  }

  EXPECT_GE(kills, 200) << "too few kills within the time limit";
  for (auto& entry : fs::directory_iterator(data.Path() / "Datas"))
    EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos)
        << "no start ever found a damaged file: " << entry.path();
}

}  // namespace
