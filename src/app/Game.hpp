// Builds the application for the chosen backend, loads the game and runs it.
#pragma once

#include <ostream>

#include "app/CommandLine.hpp"

namespace app {

// Registers every component type that templates may name.
void RegisterComponents();

// Hands the framework the game's debug log for its debug-only error lines.
void WireDebugLog();

// Runs what the options ask for; returns the process exit status.
int RunGame(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
