// Whole-file reading and writing for the save files.
//
// A write never leaves a half-written file behind: the text goes to a temporary file in
// the same folder, is flushed to the disk, and is renamed over the old file; then the
// folder itself is flushed. Whenever the process dies or the power fails, the file holds
// either its old or its new text, whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class IOTools : public SingletonBase<IOTools> {
 public:
  // Suffix of the temporary file a write goes through ("PlayerData.json.tmp").
  static constexpr std::string_view kTempSuffix = ".tmp";

  // The whole text of the file; "" when it does not exist. When it exists but cannot
  // be read, "" as well, and `error` (if given) says why; it stays empty otherwise.
  std::string ReadFile(std::string_view filePath, std::string* error = nullptr);

  // Creates `dirPath` with any missing parents, then replaces dirPath/fileName with
  // `text`. On failure the old file is left as it was, the failure is logged with the
  // path and the reason, and false is returned.
  bool WriteFile(std::string_view dirPath, std::string_view fileName, std::string_view text);

  // Renames the file to "<name>.damaged-N" beside it, with the first N for which no
  // file exists: an earlier file is never overwritten. Returns the new path, or
  // nothing (and `error` says why) when the file could not be moved.
  std::optional<std::string> MoveAside(std::string_view filePath, std::string* error = nullptr);

 private:
  friend class SingletonBase<IOTools>;
  IOTools() = default;
};

}  // namespace net::quillfen
