// The save-file targets: the fuzz input is the whole save file, read by the store
// the game reads it with. A file that cannot be read must be kept whole (moved aside
// or left untouched); a file that can be read must come back unchanged through a
// write and a second read: read, write, read again, and the two writes are equal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.hpp"
#include "engine/Json.hpp"
#include "progress/PlayerDataTools.hpp"

namespace fuzz {

inline std::string ReadFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when the text holds nothing a reader could take (empty, blanks, or null).
inline bool HoldsNothing(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  auto json = engine::json::Parse(text);
  return json && json->is_null();
}

// Writes the record, reads the text back and writes again: both texts must be equal.
// Returns the text.
template <class T>
std::string RoundTrip(const T& record) {
  const std::string first = engine::json::ToJson(record);
  std::string parseError;
  auto json = engine::json::Parse(first, &parseError);
  if (!json) Fail("the written save file is not JSON: " + parseError + "\n" + first);
  T again{};
  std::vector<engine::json::Issue> issues;
  engine::json::Reader::ReadValue(*json, again, "", &issues);
  if (!issues.empty())
    Fail("the written save file does not read back: " + issues.front().where + ": " +
         issues.front().what + "\n" + first);
  const std::string second = engine::json::ToJson(again);
  if (first != second) Fail("write, read, write changed the save file:\n" + first + "\n" + second);
  return first;
}

template <class T>
int FuzzSaveFile(const char* name, const std::uint8_t* data, std::size_t size) {
  ClearScratch();
  const std::filesystem::path dataDir = ScratchDir() / "data";
  const std::string input = Bytes(data, size);
  const std::string file = std::string(name) + ".json";
  {
    std::filesystem::create_directories(dataDir / "Datas");
    std::ofstream(dataDir / "Datas" / file, std::ios::binary) << input;
  }
  Session session(Assets::Small, dataDir);
  auto& store = PlayerDataTools::Instance();
  std::optional<T> record = store.LoadPlayerData<T>(name);

  if (!record) {
    if (HoldsNothing(input)) return 0;
    // Unreadable: nothing may be lost.
    if (store.DamagedFiles().empty()) Fail("an unreadable save file was not reported");
    const auto& damaged = store.DamagedFiles().back();
    if (damaged.reason.empty()) Fail("a damaged save file without a reason");
    std::string kept = ReadFileText(damaged.movedTo.empty() ? damaged.file : damaged.movedTo);
    if (kept != input) Fail("the damaged save file was not kept whole");
    if (!damaged.movedTo.empty() && store.SavePlayerData(T{}, name) == false)
      Fail("no fresh save after the damaged file was moved aside");
    return 0;
  }
  if (!store.DamagedFiles().empty()) Fail("a save file that was read was also reported damaged");
  // Read in part: the file as it was must be kept whole.
  const bool partly = !store.RepairedFiles().empty();
  if (partly) {
    const auto& repaired = store.RepairedFiles().back();
    if (repaired.reason.empty()) Fail("a save file read in part without a reason");
    if (ReadFileText(repaired.movedTo.empty() ? repaired.file : repaired.movedTo) != input)
      Fail("the save file read in part was not kept whole");
  }

  // Read, write, read again: the two writes are equal.
  const std::string first = RoundTrip<T>(*record);

  // The same through the files.
  if (!store.SavePlayerData(*record, name)) Fail("saving a record that was read failed");
  std::optional<T> reloaded = store.LoadPlayerData<T>(name);
  if (!reloaded) Fail("a saved record does not load again");
  if (engine::json::ToJson(*reloaded) != first) Fail("a saved record loads back changed");

  // Dates are read into the device's local offset: the same text read on devices at
  // both ends of the world's offsets must also come back unchanged.
  for (int hours : {-12, 14}) {
    if (partly) break;  // what could not be read there cannot be read here either
    session.Platform().SetLocalOffset(std::chrono::hours(hours));
    auto json = engine::json::Parse(input);
    T there{};
    std::vector<engine::json::Issue> issues;
    engine::json::Reader::ReadValue(*json, there, "", &issues);
    if (!issues.empty()) Fail("a save file readable at offset 0 is not at another offset");
    RoundTrip<T>(there);
  }
  return 0;
}

}  // namespace fuzz
