// The shipped stage table as the game reads it, for tools that drive the game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/StageTools.hpp"

namespace tools {

// The rows of assets/Json/Stage/StageData.json; nothing (and `error` set, naming the
// file) when it cannot be read or holds no stage.
std::optional<std::vector<StageItem>> ReadStageTable(const std::filesystem::path& assets,
                                                     std::string* error);

}  // namespace tools
