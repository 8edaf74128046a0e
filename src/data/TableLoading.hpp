// Shared pieces of the table loaders: reading a table resource as JSON, reading
// its rows by field name, the number rules of the text fields, and reporting
// what is wrong with the file, the row and the field named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/DataReport.hpp"
#include "engine/Json.hpp"

using CellGrid = std::vector<std::vector<std::int32_t>>;

// Load state of one table, kept by its service for the validator and the tests.
class TableState {
 public:
  // The table's resource could not be used: it is missing, not JSON, of the wrong
  // shape, or breaks a rule that stops its loading. A failed table holds no rows.
  bool LoadFailed() const { return loadFailed_; }
  // The resource file under the assets root ("Json/Stage/StageData.json").
  const std::string& SourceFile() const { return sourceFile_; }

 protected:
  void SetLoadState(std::string file, bool failed) {
    sourceFile_ = std::move(file);
    loadFailed_ = failed;
  }

 private:
  bool loadFailed_ = false;
  std::string sourceFile_;
};

// One table resource: found, read as JSON, and the findings about it.
class TableSource {
 public:
  // Loads the text resource at `resourcePath` through the resource loader. A missing
  // resource or text that is not JSON is reported and marks the table failed.
  explicit TableSource(std::string_view resourcePath);

  bool HasJson() const { return json_.has_value(); }
  const engine::json::Value& Json() const { return *json_; }
  const std::string& File() const { return file_; }
  bool Failed() const { return failed_; }

  // An error stops the loading of the table (it then holds no rows); it is also
  // written to the error log. A warning is only reported.
  void Error(std::string rowId, std::string field, std::string message);
  void Warning(std::string rowId, std::string field, std::string message);

 private:
  std::string file_;
  std::optional<engine::json::Value> json_;
  bool failed_ = false;
};

// The row being read, for the loader's derived fields.
class RowContext {
 public:
  RowContext(TableSource& source, std::string rowId, const engine::json::Reader& reader)
      : source_(source), rowId_(std::move(rowId)), reader_(reader) {}

  const std::string& RowId() const { return rowId_; }
  const std::string& File() const { return source_.File(); }
  bool IsMissing(std::string_view key) const { return reader_.IsMissing(key); }
  // False, with an error, when the text field `key` is absent from the row.
  bool RequireText(std::string_view key);
  void Error(std::string_view field, std::string message) {
    source_.Error(rowId_, std::string(field), std::move(message));
  }
  void Warning(std::string_view field, std::string message) {
    source_.Warning(rowId_, std::string(field), std::move(message));
  }

 private:
  TableSource& source_;
  std::string rowId_;
  const engine::json::Reader& reader_;
};

// How a row is named in findings: its `id` when that is a whole number, else "#n"
// for the n-th row (counting from 1).
std::string RowIdOf(const engine::json::Value& row, std::size_t index);

// Splits at every `separator`; empty pieces remain ("1,,2" gives "1", "", "2"; ""
// gives one empty piece).
std::vector<std::string_view> SplitText(std::string_view text, char separator);

// A decimal int32: optional sign, white space allowed around it, nothing else.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// Tolerant identifier list (car and parcel lists of a stage): each piece of `text`
// split at "," that reads as a number is kept; any other piece, the empty one
// included, is logged as "参数设置错误：" + the whole text, reported as a warning and
// skipped.
std::vector<std::int32_t> ParseIdListTolerant(const std::string& text, RowContext& row,
                                              std::string_view field);

// Strict number list: every piece split at "," must be a number; otherwise the row
// gets an error naming the piece. The empty text is invalid too.
std::vector<std::int32_t> ParseNumberListStrict(const std::string& text, RowContext& row,
                                                std::string_view field);

// A cell grid must be rectangular: every row as long as the first.
void CheckGridRectangular(const CellGrid& grid, RowContext& row, std::string_view field);

// Reads a JSON array of records. For each row `derive(row, context)` fills the derived
// fields. Type problems and the errors `derive` reports stop the loading: the result is
// then empty and `source` is failed. Every row is still read, so that every problem is
// reported at once.
template <class T, class Derive>
std::vector<T> ReadTableRows(TableSource& source, Derive&& derive) {
  std::vector<T> rows;
  if (!source.HasJson()) return rows;
  const auto& json = source.Json();
  if (!json.is_array()) {
    source.Error("", "", "expected a JSON array of rows");
    return {};
  }
  std::size_t index = 0;
  for (const auto& element : json) {
    std::string rowId = RowIdOf(element, index++);
    if (!element.is_object()) {
      source.Error(rowId, "", "expected a JSON object for the row");
      continue;
    }
    std::vector<engine::json::Issue> issues;
    T row{};
    engine::json::Reader reader(element, "", &issues);
    row.Fields(reader);
    for (auto& issue : issues) source.Error(rowId, issue.where, issue.what);
    RowContext context(source, rowId, reader);
    derive(row, context);
    rows.push_back(std::move(row));
  }
  if (source.Failed()) rows.clear();
  return rows;
}
