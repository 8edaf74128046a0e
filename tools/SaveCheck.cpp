/*
 * Checks a data folder in two passes: first a walk through the whole tree for set-aside saves,
 * then a look at each entry directly in Datas, chosen by exact file name. Save files go through
 * one template that parses, fills the record and writes it back to compare bytes. Findings gather
 * in one problems list instead of stopping the check, so a single call can report several bad
 * files. Only the player and bag records are handed back; the others are read just for their
 * problems.
 */
#include "SaveCheck.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Json.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/IOTools.hpp"
#include "progress/DailyDelivery.hpp"
#include "stage/StageResume.hpp"
#include "ui/HintTools.hpp"

namespace save_check {

namespace fs = std::filesystem;

namespace {

// Joins the issues with "; ". An issue with an empty place is about the whole value, so it reads
// "top level: ...".
std::string Issues(const std::vector<engine::json::Issue>& issues) {
  std::string out;
  for (auto& i : issues)
    out += (out.empty() ? "" : "; ") + (i.where.empty() ? std::string("top level") : i.where) +
           ": " + i.what;
  return out;
}

// The record in the file, or nothing with a problem added.
template <class T>
std::optional<T> ReadWhole(const fs::path& file, bool (*shapeOk)(const engine::json::Value&),
                           const char* shape, std::vector<std::string>& problems) {
  // Binary mode keeps the bytes as stored, which the comparison at the end relies on.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.push_back(file.string() + ": cannot be read");
    return std::nullopt;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  if (text.empty()) {
    problems.push_back(file.string() + ": is empty (the game never writes an empty save)");
    return std::nullopt;
  }
  std::string error;
  auto json = engine::json::Parse(text, &error);
  if (!json) {
    problems.push_back(file.string() + ": not valid JSON: " + error);
    return std::nullopt;
  }
  if (!shapeOk(*json)) {
    problems.push_back(file.string() + ": top level: expected " + shape);
    return std::nullopt;
  }
  // The reader fills the record and collects issues as it goes, so one issue is enough to drop the
  // whole record.
  T record{};
  std::vector<engine::json::Issue> issues;
  engine::json::Reader::ReadValue(*json, record, "", &issues);
  if (!issues.empty()) {
    problems.push_back(file.string() + ": " + Issues(issues));
    return std::nullopt;
  }
  // Writing the record back catches what parsing accepts without an issue, such as extra
  // whitespace between members.
  std::string again = engine::json::ToJson(record);
  if (again != text) {
    // Finds the first differing byte, reported counting from 1. When one text is the start of the
    // other, the loop stops at the shorter length: 10 bytes against 12 gives byte 11.
    std::size_t at = 0;
    while (at < again.size() && at < text.size() && again[at] == text[at]) ++at;
    problems.push_back(file.string() + ": byte " + std::to_string(at + 1) +
                       ": differs from what the game writes for what it holds");
    return std::nullopt;
  }
  return record;
}

bool IsObject(const engine::json::Value& v) {
  return v.is_object();
}
bool IsArray(const engine::json::Value& v) {
  return v.is_array();
}

}  // namespace

// Takes the first item with the gold id. No bag and a bag without gold both give 0, so a caller
// that must tell them apart checks `bag` first.
std::int64_t Saves::Gold() const {
  if (bag)
    for (auto& item : *bag)
      if (item.id == 50002) return item.num;
  return 0;
}

// An absent save adds no problem and just leaves its optional empty; a damaged one leaves it empty
// too, but with a problem.
Saves Read(const fs::path& dataDir) {
  Saves saves;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dataDir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename().string().find(".damaged-") != std::string::npos)
      saves.problems.push_back(it->path().string() +
                               ": a save was found damaged and kept aside here");

  const fs::path datas = dataDir / "Datas";
  const std::string temp(net::quillfen::IOTools::kTempSuffix);
  const std::string settings(net::quillfen::AudioSettings::kFileName);
  for (auto it = fs::directory_iterator(datas, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path& file = it->path();
    const std::string name = file.filename().string();
    if (name.find(".damaged-") != std::string::npos) continue;  // reported above
    if (!it->is_regular_file()) {
      saves.problems.push_back(file.string() + ": is not a plain file");
    } else if (name == "PlayerData.json") {
      saves.player = ReadWhole<PlayerData>(file, IsObject, "an object", saves.problems);
    } else if (name == "Knapsack.json") {
      saves.bag = ReadWhole<std::vector<KnapsackItem>>(file, IsArray, "an array", saves.problems);
    } else if (name == settings) {
      ReadWhole<net::quillfen::AudioSettings::Record>(file, IsObject, "an object", saves.problems);
    } else if (name == "Daily.json") {
      ReadWhole<DailyData>(file, IsObject, "an object", saves.problems);
    } else if (name == "Hints.json") {
      ReadWhole<HintData>(file, IsObject, "an object", saves.problems);
    } else if (name == StageResume::kFileName) {
      ReadWhole<ResumeData>(file, IsObject, "an object", saves.problems);
    } else if (name == "PlayerData.json" + temp || name == "Knapsack.json" + temp ||
               name == settings + temp || name == "Daily.json" + temp ||
               name == "Hints.json" + temp || name == StageResume::kFileName + temp) {
      // Noted by name but not read, since a cut-off write may have left it incomplete.
      saves.tempFiles.push_back(name);
    } else {
      saves.problems.push_back(file.string() + ": is no file the game writes");
    }
  }
  return saves;
}

}  // namespace save_check
