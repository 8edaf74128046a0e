#include "app/Game.hpp"

#include <iomanip>
#include <memory>
#include <random>

#include "HeadlessPlatform.hpp"
#include "data/DataValidator.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"

namespace app {

void RegisterComponents() {}

namespace {

engine::AppConfig MakeConfig(const Options& o) {
  engine::AppConfig config;
  config.assets = o.assets.empty() ? DefaultAssets() : o.assets;
  config.dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  config.seed = o.seed ? *o.seed : std::random_device{}();
  return config;
}

}  // namespace

int RunGame(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.validateData) {
    engine::AppConfig config = MakeConfig(options);
    config.dataDir.clear();  // checking the tables writes nothing
    engine::log::SetStderr(false);
    engine::Application application(std::make_unique<engine::HeadlessPlatform>(), config);
    int status = RunDataValidation(out);
    engine::log::SetStderr(true);
    return status;
  }

  engine::AppConfig config = MakeConfig(options);
  std::unique_ptr<engine::Platform> platform = std::make_unique<engine::HeadlessPlatform>();
  bool headless = true;
  if (!options.headless)
    err << "parvelo: the window is not available in this build; running headless\n";
  engine::Application application(std::move(platform), config);
  RegisterComponents();

  // The game cannot run without its tables: report what is wrong and stop.
  engine::log::SetStderr(false);
  DataValidationResult data = DataValidator::Validate();
  engine::log::SetStderr(true);
  if (data.HasError()) {
    for (auto& line : data.lines) err << line << "\n";
    err << "parvelo: the game data under " << config.assets.string()
        << " has errors; run with --validate-data for the full list\n";
    return 1;
  }

  application.Run(options.frames, options.seconds);
  if (headless) {
    const auto& t = application.Time();
    out << "parvelo: ran " << t.frame << " frames, " << std::fixed << std::setprecision(2) << t.time
        << " s of game time, headless (seed " << config.seed << ")\n";
  }
  return 0;
}

}  // namespace app
