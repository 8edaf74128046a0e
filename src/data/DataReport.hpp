// Findings about the game's data tables, gathered for the whole process: the
// table loaders add what stopped or bent a load, the data validator adds what the
// tables break across each other. `--validate-data` prints them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/SingletonBase.hpp"

enum class DataSeverity { Warning, Error };

struct DataFinding {
  std::string file;     // resource file under the assets root: "Json/Stage/StageData.json"
  std::string rowId;    // the row's id; "#3" names the third row when its id is unknown;
                        // empty for the whole file
  std::string field;    // empty when the finding is about the whole row or file
  std::string message;  // what is wrong
  DataSeverity severity = DataSeverity::Error;

  // "<file>: id <rowId>: <field>: error: <message>"; empty parts are left out.
  std::string Text() const;
  bool operator==(const DataFinding&) const = default;
};

class DataReport : public net::quillfen::SingletonBase<DataReport> {
 public:
  // Adds a finding; an exact repeat of one already held is kept once.
  void Add(DataFinding finding);
  const std::vector<DataFinding>& Findings() const { return findings_; }
  std::size_t Count(DataSeverity severity) const;
  bool HasErrors() const { return Count(DataSeverity::Error) > 0; }
  // Findings about one file, in the order they were added.
  std::vector<DataFinding> ForFile(std::string_view file) const;

 private:
  friend class net::quillfen::SingletonBase<DataReport>;
  DataReport() = default;

  std::vector<DataFinding> findings_;
};
