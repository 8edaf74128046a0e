/*
 * Finds and parses the save files and decides what becomes of a damaged one. LoadPlayerData calls
 * ReadJson first, then SetAside for a file it cannot use or KeepCopy for one read in part. When
 * the move or the copy fails, the file's name goes into protectedFiles, which SavePlayerData
 * checks before each write. The folder is set only in Init, so the application must exist before
 * this singleton is first used.
 */
#include "progress/PlayerDataTools.hpp"

#include "engine/Application.hpp"
#include "engine/Log.hpp"

void PlayerDataTools::Init() {
  if (!engine::Application::HasCurrent()) return;
  const auto& dataDir = engine::Application::Current().DataDir();
  if (!dataDir.empty()) filePath = dataDir.string() + "/Datas";
}

std::string PlayerDataTools::CompleteFileName(std::string_view fileName) {
  constexpr std::string_view kExtension = ".json";
  std::string name(fileName);
  // The length is tested first: for "Bag", 3 - 5 would wrap around to a huge unsigned position and
  // compare would throw.
  if (name.size() < kExtension.size() ||
      name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
    name += kExtension;
  return name;
}

std::string PlayerDataTools::FullPath(std::string_view fileName) const {
  return filePath + "/" + CompleteFileName(fileName);
}

std::optional<engine::json::Value> PlayerDataTools::ReadJson(
    std::string_view fileName, std::vector<engine::json::Issue>* salvaged) {
  if (filePath.empty()) return std::nullopt;
  std::string error;
  std::string text = net::quillfen::IOTools::Instance().ReadFile(FullPath(fileName), &error);
  // Tested before the text, because a file that cannot be read also gives "" and would otherwise
  // pass for an empty one.
  if (!error.empty()) {
    SetAside(fileName, "cannot be read: " + error);
    return std::nullopt;
  }
  // A missing file and one of blanks alone end here; neither counts as damaged, so nothing is
  // moved.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  std::string parseError;
  auto json = engine::json::ParseSalvaging(text, salvaged, &parseError);
  if (!json) {
    SetAside(fileName, "not valid JSON (" + parseError + ")");
    return std::nullopt;
  }
  return json;
}

std::string PlayerDataTools::DescribeIssues(const std::vector<engine::json::Issue>& issues) {
  std::string out;
  for (auto& issue : issues) {
    if (!out.empty()) out += "; ";
    // An issue without a place concerns the whole value. Issues at "totalXP" and "[2].num" are
    // joined as "totalXP: ...; [2].num: ...".
    out += (issue.where.empty() ? std::string("top level") : issue.where) + ": " + issue.what;
  }
  return out;
}

void PlayerDataTools::SetAside(std::string_view fileName, const std::string& reason) {
  DamagedFile damaged{FullPath(fileName), reason, {}};
  std::string error;
  if (auto moved = net::quillfen::IOTools::Instance().MoveAside(damaged.file, &error)) {
    damaged.movedTo = *moved;
    engine::log::Error("PlayerDataTools: the save file " + damaged.file + " is damaged (" + reason +
                       "); it was kept as " + *moved + " and the game starts from fresh values");
  } else {
    // Stored under the completed name, the form SavePlayerData looks up, so "Bag" and "Bag.json"
    // are held back alike.
    protectedFiles.insert(CompleteFileName(fileName));
    engine::log::Error("PlayerDataTools: the save file " + damaged.file + " is damaged (" + reason +
                       ") and cannot be moved aside (" + error +
                       "); it is left untouched and this run saves nothing into it");
  }
  damagedFiles.push_back(std::move(damaged));
}

bool PlayerDataTools::KeepCopy(std::string_view fileName, const std::string& reason) {
  DamagedFile repaired{FullPath(fileName), reason, {}};
  std::string error;
  std::string what = "PlayerDataTools: the save file " + repaired.file + " is damaged (" + reason +
                     "); what could be read is kept and the rest takes its starting values";
  if (auto copy = net::quillfen::IOTools::Instance().CopyAside(repaired.file, &error)) {
    repaired.movedTo = *copy;
    engine::log::Error(what + "; the file as it was is kept as " + *copy +
                       ", and the repaired record is saved in its place");
  } else {
    // Without a copy the file as it was would be lost at the next save.
    protectedFiles.insert(CompleteFileName(fileName));
    engine::log::Error(what + "; no copy of it can be kept (" + error +
                       "), so it is left untouched and this run saves nothing into it");
  }
  // Read before the next line moves the record away. The caller writes the repaired file only when
  // this is true.
  const bool kept = !repaired.movedTo.empty();
  repairedFiles.push_back(std::move(repaired));
  return kept;
}

void PlayerDataTools::LogProtected(const std::string& name) {
  // The insert reports false for a name already in the set, so repeated saves log a single line.
  if (!reportedProtected.insert(name).second) return;
  engine::log::Error("PlayerDataTools: not saving " + filePath + "/" + name +
                     ": the damaged file there stays untouched for the rest of this run");
}
