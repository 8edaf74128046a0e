/*
 * Formats findings as text and keeps the process-wide list in insertion order.
 */
#include "data/DataReport.hpp"

#include <algorithm>

std::string DataFinding::Text() const {
  std::string out = file;
  if (!rowId.empty()) out += ": id " + rowId;
  if (!field.empty()) out += ": " + field;
  out += severity == DataSeverity::Error ? ": error: " : ": warning: ";
  out += message;
  return out;
}

void DataReport::Add(DataFinding finding) {
  // Compares whole findings, message and severity included, so the same row and field may appear
  // again with another message. Dropping repeats lets overlapping checks report freely.
  if (std::find(findings_.begin(), findings_.end(), finding) != findings_.end()) return;
  findings_.push_back(std::move(finding));
}

std::size_t DataReport::Count(DataSeverity severity) const {
  return static_cast<std::size_t>(
      std::count_if(findings_.begin(), findings_.end(),
                    [&](const DataFinding& f) { return f.severity == severity; }));
}

std::vector<DataFinding> DataReport::ForFile(std::string_view file) const {
  std::vector<DataFinding> out;
  for (auto& f : findings_)
    if (f.file == file) out.push_back(f);
  return out;
}
