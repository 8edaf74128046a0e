// parvelo: the game's one binary.
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/Game.hpp"

// A parse failure prints the error and usage to stderr and returns 2; help goes to stdout with 0;
// otherwise RunGame's result is the exit status.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseCommandLine(args, &error);
  if (!options) {
    std::cerr << "parvelo: " << error << "\n" << app::Usage();
    return 2;
  }
  if (options->help) {
    std::cout << app::Usage();
    return 0;
  }
  return app::RunGame(*options, std::cout, std::cerr);
}
