// The store of the save files: any record written and read as JSON under a file name
// in the save folder (the engine's data directory + "/Datas").
//
//   PlayerDataTools::Instance().SavePlayerData(playerData, "PlayerData");
//   std::optional<PlayerData> d =
//   PlayerDataTools::Instance().LoadPlayerData<PlayerData>("PlayerData");
//
// A file that exists but cannot be read at all (cut short, not JSON, not the shape
// of the record) is moved aside beside itself ("PlayerData.json.damaged-1"), the error
// is logged, and the load gives nothing, so that its owner starts from the defaults.
// If it cannot be moved aside, the file is never written over in this run.
//
// In a file that reads as JSON of the right shape, what can be read is kept: a member
// of the wrong type or out of range (a number too large even for a double, brackets
// nested too deep) takes the owner's starting value for it, an entry of a list or map
// that cannot be read is left out, each is logged with the file and its place, a copy
// of the file as it was is kept beside it under the same names, and the repaired record
// is written over the file at once, so that the next start finds it whole. Of the copies
// of a file, the 3 newest are kept (engine/Storage.hpp).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.hpp"
#include "framework/IOTools.hpp"
#include "framework/SingletonBase.hpp"

class PlayerDataTools : public net::quillfen::SingletonBase<PlayerDataTools> {
 public:
  // A save file found damaged at loading.
  struct DamagedFile {
    std::string file;     // its path
    std::string reason;   // what was wrong, with the place
    std::string movedTo;  // where it was kept; "" when it could not be moved
  };

  // The save folder, set once at creation; "" when the application has no data
  // directory (then nothing is read or written).
  std::string filePath;

  // "PlayerData" -> "PlayerData.json"; a name that already ends in ".json" is kept.
  static std::string CompleteFileName(std::string_view fileName);
  // The save folder, "/" and the completed name.
  std::string FullPath(std::string_view fileName) const;

  // Writes `source` as compact JSON. False when nothing was written (no data directory,
  // a failed write, or a damaged file that is kept in place); the failure is logged.
  template <class T>
  bool SavePlayerData(const T& source, std::string_view fileName) {
    std::string name = CompleteFileName(fileName);
    if (filePath.empty()) return false;
    if (protectedFiles.count(name)) {
      LogProtected(name);
      return false;
    }
    return net::quillfen::IOTools::Instance().WriteFile(filePath, name,
                                                        engine::json::ToJson(source));
  }

  // The record in the file, or nothing when the file is missing, empty, the JSON
  // literal null, or wholly unreadable (see above). `starting` gives the value of a
  // member that cannot be read.
  template <class T>
  std::optional<T> LoadPlayerData(std::string_view fileName, const T& starting = T{}) {
    std::vector<engine::json::Issue> issues;  // first the values read as null
    std::optional<engine::json::Value> json = ReadJson(fileName, &issues);
    if (!json || json->is_null()) return std::nullopt;
    T record{};
    engine::json::Reader::ReadValue(*json, record, "", &issues);
    if (issues.empty()) return record;
    std::set<std::string, std::less<>> unreadMembers;
    for (auto& issue : issues) {
      if (issue.where.empty()) {  // not the shape of the record: nothing to keep
        SetAside(fileName, DescribeIssues(issues));
        return std::nullopt;
      }
      if (issue.where.find_first_of(".[") == std::string::npos) unreadMembers.insert(issue.where);
    }
    ResetMembers(record, starting, unreadMembers);
    if (KeepCopy(fileName, DescribeIssues(issues))) SavePlayerData(record, fileName);
    return record;
  }

  // Files that could not be read at all (their owners started afresh).
  const std::vector<DamagedFile>& DamagedFiles() const { return damagedFiles; }
  // Files read in part (their owners kept what could be read).
  const std::vector<DamagedFile>& RepairedFiles() const { return repairedFiles; }

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<PlayerDataTools>;
  PlayerDataTools() = default;

  // The parsed text, or nothing (missing, empty, unreadable or not JSON: the last two
  // are set aside). Values beyond the reader's limits read as null, each reported in
  // `salvaged`.
  std::optional<engine::json::Value> ReadJson(std::string_view fileName,
                                              std::vector<engine::json::Issue>* salvaged);
  void SetAside(std::string_view fileName, const std::string& reason);
  // Keeps a copy of a file read in part, and logs what was not read. False when no copy
  // could be kept (then the file is left untouched for the rest of the run).
  bool KeepCopy(std::string_view fileName, const std::string& reason);
  // Gives the members named in `keys` their value in `starting`.
  template <class T>
  static void ResetMembers(T& record, const T& starting,
                           const std::set<std::string, std::less<>>& keys) {
    if constexpr (engine::json::Record<T>) {
      if (keys.empty()) return;
      std::vector<const void*> from;
      auto collect = [&from](std::string_view, auto& field) { from.push_back(&field); };
      Visit<decltype(collect)> c{collect};
      const_cast<T&>(starting).Fields(c);
      std::size_t i = 0;
      auto assign = [&](std::string_view key, auto& field) {
        using F = std::remove_reference_t<decltype(field)>;
        if (keys.count(key)) field = *static_cast<const F*>(from[i]);
        ++i;
      };
      Visit<decltype(assign)> a{assign};
      record.Fields(a);
    }
  }
  template <class F>
  struct Visit {
    F& f;
    template <class T>
    void operator()(std::string_view key, T& field) {
      f(key, field);
    }
  };
  // Says once per file that its saves are held back.
  void LogProtected(const std::string& name);
  static std::string DescribeIssues(const std::vector<engine::json::Issue>& issues);

  std::vector<DamagedFile> damagedFiles;
  std::vector<DamagedFile> repairedFiles;
  std::set<std::string, std::less<>> protectedFiles;  // damaged files left in place
  std::set<std::string, std::less<>> reportedProtected;
};
