// The command line of the one binary, `parvelo`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::filesystem::path dataDir;  // empty: the platform's user data folder
  std::filesystem::path assets;   // empty: the built-in assets
  std::optional<std::uint64_t> seed;
  double seconds = 0;       // 0: no limit
  std::int64_t frames = 0;  // 0: no limit
  std::filesystem::path script;
  bool autoplay = false;
  std::string autoplayStages;  // "A-B", "N" or empty for all
  double botMistakes = 0;      // the bot's mistake rate (0 to 1), 0: none
  std::filesystem::path screenshot;
  int windowWidth = 0;  // 0: the default size (540 x 960 windowed, 1080 x 1920 headless)
  int windowHeight = 0;
  bool validateData = false;
  bool verbose = false;  // info lines on standard error too
  bool help = false;
};

// Parses argv; on failure returns nothing and sets `error`.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
std::string Usage();

// Where saves and the log go by default: $XDG_DATA_HOME/parvelo or ~/.local/share/parvelo.
std::filesystem::path DefaultDataDir();
// The resource root by default: $PARVELO_ASSETS, else the assets of the build.
std::filesystem::path DefaultAssets();

}  // namespace app
