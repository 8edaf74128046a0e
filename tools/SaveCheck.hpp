// Reads a data folder's save files the way the game reads them, without touching
// anything: no file is moved aside, written or created. Used by the kill test and by
// `save_check`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "progress/KnapsackItem.hpp"
#include "progress/PlayerData.hpp"

namespace save_check {

struct Saves {
  std::optional<PlayerData> player;              // Datas/PlayerData.json, when present and whole
  std::optional<std::vector<KnapsackItem>> bag;  // Datas/Knapsack.json, when present and whole
  // What is wrong, one line each, naming the file (and the place inside it).
  std::vector<std::string> problems;
  // Temporary files of writes that were cut off ("PlayerData.json.tmp"); the game
  // replaces them on its next save, so they are not a fault.
  std::vector<std::string> tempFiles;

  std::int64_t Gold() const;
};

// Every file of dataDir/Datas must be one of the game's save files, whole: it parses,
// every member has the type its field needs, and it is exactly the compact text the
// game writes for what it holds. A "*.damaged-N" file anywhere under dataDir is a
// problem too: the game only makes one when it found a save it could not read.
Saves Read(const std::filesystem::path& dataDir);

}  // namespace save_check
