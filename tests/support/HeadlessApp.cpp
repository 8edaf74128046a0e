/*
 * Runs the whole application without a window for tests, on a headless platform and with a data
 * folder that is temporary unless the caller names one. The constructor wires platform, config and
 * application together, and tests then advance the game by frames or seconds.
 */
#include "support/HeadlessApp.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace testing_support {

std::filesystem::path SourceDir() {
  return PARVELO_SOURCE_DIR;
}
std::filesystem::path ShippedAssets() {
  return SourceDir() / "assets";
}
std::filesystem::path Fixtures() {
  return PARVELO_FIXTURES_DIR;
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int i = 0; i < 100; ++i) {
    auto p = base / ("parvelo-test-" + std::to_string(rd()));
    std::error_code ec;
    // False when the name is already taken, which leads to another random name.
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

HeadlessApp::HeadlessApp(std::filesystem::path assets, std::uint64_t seed,
                         std::filesystem::path dataDir)
    : dataDir_(dataDir.empty() ? data_.Path() : std::move(dataDir)) {
  engine::log::SetStderr(std::getenv("PARVELO_TEST_LOG") != nullptr);
  auto platform = std::make_unique<engine::HeadlessPlatform>();
  // Kept before ownership moves into the application, so it is valid only while app_ lives.
  platform_ = platform.get();
  engine::AppConfig config;
  config.assets = std::move(assets);
  config.dataDir = dataDir_;
  config.seed = seed;
  app_ = std::make_unique<engine::Application>(std::move(platform), config);
}

HeadlessApp::~HeadlessApp() {
  app_.reset();
}

void HeadlessApp::Frames(int n) {
  app_->Run(n);
}
void HeadlessApp::Seconds(double s) {
  app_->Run(0, s);
}

void WriteFile(const std::filesystem::path& dir, const std::string& relative,
               const std::string& text) {
  auto p = dir / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace testing_support
