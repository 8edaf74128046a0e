/*
 * Turns text resources into parsed JSON and their text fields into numbers, collecting every
 * problem as a finding with file, row and field. TableSource loads the resource and remembers
 * whether an error occurred; RowContext adds the row's id to what the list parsers and grid check
 * report. ReadTableRows later empties its result if that error flag is set, so choosing Error or
 * Warning decides whether a table survives.
 */
#include "data/TableLoading.hpp"

#include <limits>

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "framework/ResourceLoadTools.hpp"

namespace {

// The resource's file as it lies under the assets root.
std::string ShownFile(const engine::TextAsset& asset, std::string_view resourcePath) {
  const auto& file = asset.File();
  if (file.empty()) return std::string(resourcePath) + ".json";
  // Both paths are normalized first because the comparison is purely textual. An empty result or a
  // leading ".." means the file is not under the root, and its own path is shown instead.
  auto relative =
      file.lexically_normal().lexically_relative(engine::Resources().Root().lexically_normal());
  if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
  return file.generic_string();
}

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

// On either failure json_ stays empty, so HasJson must be checked before Json, which dereferences
// it.
TableSource::TableSource(std::string_view resourcePath) {
  auto asset = net::quillfen::ResourceLoadTools::Instance().Load<engine::TextAsset>(resourcePath);
  if (!asset) {
    file_ = std::string(resourcePath) + ".json";
    Error("", "", "table not found (resource \"" + std::string(resourcePath) + "\")");
    return;
  }
  file_ = ShownFile(*asset, resourcePath);
  std::string why;
  json_ = engine::json::Parse(asset->Text(), &why);
  if (!json_) Error("", "", "not valid JSON: " + why);
}

void TableSource::Error(std::string rowId, std::string field, std::string message) {
  failed_ = true;
  // The strings are moved into the finding, which is logged before it is moved on into the report;
  // swapping those two steps would log an emptied finding.
  DataFinding finding{file_, std::move(rowId), std::move(field), std::move(message),
                      DataSeverity::Error};
  engine::log::Error(finding.Text());
  DataReport::Instance().Add(std::move(finding));
}

void TableSource::Warning(std::string rowId, std::string field, std::string message) {
  DataReport::Instance().Add(
      {file_, std::move(rowId), std::move(field), std::move(message), DataSeverity::Warning});
}

bool RowContext::RequireText(std::string_view key) {
  if (!reader_.IsMissing(key)) return true;
  Error(key, "required text field is absent");
  return false;
}

// An id of 7 gives "7", while the first row without a whole-number id has index 0 and gives "#1".
std::string RowIdOf(const engine::json::Value& row, std::size_t index) {
  if (const auto* id = engine::json::FindMember(row, "id");
      id && (id->is_number_integer() || id->is_number_unsigned()))
    return std::to_string(id->get<std::int64_t>());
  return "#" + std::to_string(index + 1);
}

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// " -12 " gives -12; "", "+", "1 2" and "1.5" give nothing.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The limit is 2147483648, one above the largest int32, so that the digits of -2147483648 get
    // through; the same digits without a minus are refused below. Checking after each digit also
    // keeps a long number from overflowing the 64-bit value.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// "3,x,5" gives 3 and 5 with one warning. The empty text is one empty piece, so it gives an empty
// list and a warning, and the table still loads.
std::vector<std::int32_t> ParseIdListTolerant(const std::string& text, RowContext& row,
                                              std::string_view field) {
  std::vector<std::int32_t> out;
  for (auto piece : SplitText(text, ',')) {
    if (auto value = ParseInt32(piece)) {
      out.push_back(*value);
      continue;
    }
    engine::log::Error("参数设置错误：" + text);
    row.Warning(field, "piece \"" + std::string(piece) + "\" of \"" + text +
                           "\" is not a number and is skipped");
  }
  return out;
}

// Goes on after a bad piece so that each one is reported; the shortened list it then returns
// belongs to a table already marked failed.
std::vector<std::int32_t> ParseNumberListStrict(const std::string& text, RowContext& row,
                                                std::string_view field) {
  std::vector<std::int32_t> out;
  if (text.empty()) {
    row.Error(field, "the list is empty");
    return out;
  }
  for (auto piece : SplitText(text, ',')) {
    if (auto value = ParseInt32(piece))
      out.push_back(*value);
    else
      row.Error(field, "piece \"" + std::string(piece) + "\" of \"" + text + "\" is not a number");
  }
  return out;
}

// Stops at the first row that differs, so a grid gets at most one error. With row lengths 3, 3, 2
// it names row 2; an empty grid or a single row passes.
void CheckGridRectangular(const CellGrid& grid, RowContext& row, std::string_view field) {
  for (std::size_t i = 1; i < grid.size(); ++i) {
    if (grid[i].size() != grid[0].size()) {
      row.Error(field, "grid is not rectangular: row " + std::to_string(i) + " has " +
                           std::to_string(grid[i].size()) + " cells, row 0 has " +
                           std::to_string(grid[0].size()));
      return;
    }
  }
}
