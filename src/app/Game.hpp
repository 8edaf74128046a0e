// Builds the application for the chosen backend, loads the game and runs it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Application.hpp"
#include "engine/Math.hpp"

#include "app/CommandLine.hpp"

namespace app {

// Registers every component type that templates may name.
void RegisterComponents();

// The templates the game cannot run without, which the start checks before the first
// frame: the main scene with every template it nests, the windows and stage pieces made
// while playing.
std::vector<std::string> RequiredTemplates();

// Hands the framework the game's debug log for its debug-only error lines.
void WireDebugLog();

// Runs what the options ask for; returns the process exit status.
int RunGame(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
