// The game started on a platform for benchmark programs: its tables and the
// main scene, as RunGame starts it, with a fresh data folder of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Game.hpp"
#include "data/DataValidator.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Ui.hpp"
#include "framework/SingletonBase.hpp"

namespace bench {

struct DataDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("parvelo-bench-data-" + std::to_string(std::random_device{}()));
  DataDir() { std::filesystem::create_directories(path); }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
};

inline std::unique_ptr<engine::Application> StartGame(std::unique_ptr<engine::Platform> platform,
                                                      const std::filesystem::path& data) {
  engine::log::SetStderr(false);
  net::quillfen::SingletonRegistry::ResetAll();
  engine::AppConfig config;
  config.assets = PARVELO_BENCH_ASSETS;
  config.dataDir = data;
  config.seed = 1;
  auto app = std::make_unique<engine::Application>(std::move(platform), config);
  app::RegisterComponents();
  engine::InstallUi(*app);
  DataValidator::Validate();
  app->Resources().Instantiate("Scene/Main");
  return app;
}

}  // namespace bench
