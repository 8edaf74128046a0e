/*
 * Loads the stage table through the game's own JSON reader, so a tool sees the same rows as the
 * game. The result is all or nothing, and `error` must not be null, since each failure writes to
 * it.
 */
#include "StageTable.hpp"

#include <fstream>
#include <sstream>

#include "engine/Json.hpp"

namespace tools {

std::optional<std::vector<StageItem>> ReadStageTable(const std::filesystem::path& assets,
                                                     std::string* error) {
  const std::filesystem::path file = assets / "Json/Stage/StageData.json";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string parseError;
  auto json = engine::json::Parse(text.str(), &parseError);
  if (!json) {
    *error = file.string() + ": " + parseError;
    return std::nullopt;
  }
  std::vector<StageItem> rows;
  std::vector<engine::json::Issue> issues;
  engine::json::Reader::ReadValue(*json, rows, "", &issues);
  // One member of the wrong type rejects the whole table, as does an empty list.
  if (!issues.empty() || rows.empty()) {
    *error = file.string() + ": not a stage table the game reads";
    return std::nullopt;
  }
  return rows;
}

}  // namespace tools
