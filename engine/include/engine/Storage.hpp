// Where the game keeps its files: the saves, the settings, screenshots. A backend gives
// the engine one Storage; the desktop and the tests use the POSIX one (MakePosixStorage),
// a browser build keeps its files in the browser's store behind the same calls.
//
// What every implementation promises:
// - ReadFile reads a whole regular file of at most `maxBytes`. Anything else (a folder, a
//   device, a FIFO, a file that is too large) is refused with a reason, without blocking
//   and without reading more than the limit.
// - WriteFile replaces a file whole or not at all: whenever the process dies or the power
//   fails, the file holds either its old or its new text. Only a regular file or a new
//   name is replaced.
// - MoveAside renames a file to "<name>.damaged-N" beside it, and CopyAside keeps a copy
//   under such a name, with N one past the newest copy's: an earlier file is never
//   overwritten. Of a file's copies the kKeptCopies newest stay, renumbered from 1 in the
//   order they were made (the newest has the largest N); older ones are removed.
// - Every call may come from any thread, one call at a time per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Storage {
 public:
  // A limit for files people make by hand or the game writes: far above any save or
  // script, far below what would slow the game down.
  static constexpr std::size_t kDefaultReadLimit = 4u << 20;
  // Suffix of the temporary file a write goes through ("PlayerData.json.tmp").
  static constexpr std::string_view kTempSuffix = ".tmp";
  // Copies of a damaged file kept beside it ("<name>.damaged-N").
  static constexpr int kKeptCopies = 3;

  virtual ~Storage() = default;

  // The whole text of the file. Nothing when it does not exist (then `error` is empty)
  // or cannot be read (then `error` says why).
  virtual std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes,
                                              std::string* error) = 0;
  // As ReadFile, into `text`, whose memory is used again when it holds enough already
  // (a reader of many large files keeps one text for them all). False where ReadFile
  // gives nothing; `text` then holds nothing of use. By default ReadFile's text is moved in.
  virtual bool ReadFileInto(const std::string& path, std::size_t maxBytes, std::string& text,
                            std::string* error);
  // Reads the file in two parts: its first `headBytes` bytes (all of it when shorter) into
  // `head`, then the rest straight into memory `place` gives once it has seen the head and
  // how many bytes follow it (nullptr: stop there). True only when the whole file was read
  // and it neither shrank nor grew meanwhile; otherwise as ReadFile (a missing file leaves
  // `error` empty, and so does a stop by `place`). By default ReadFile's text is copied in.
  using PlaceRest = std::function<char*(std::string_view head, std::size_t restBytes)>;
  virtual bool ReadFileSplit(const std::string& path, std::size_t maxBytes, std::size_t headBytes,
                             std::string& head, const PlaceRest& place, std::string* error);

  // Creates `dir` with any missing parents, then replaces dir/name with `text`. On
  // failure the old file is left as it was and `error` says which step failed and why.
  // After a successful write the hook set with OnWritten runs.
  bool WriteFile(const std::string& dir, const std::string& name, std::string_view text,
                 std::string* error);

  // The new path (after the older copies are pruned), or nothing (and `error` says why)
  // when the file could not be moved.
  virtual std::optional<std::string> MoveAside(const std::string& path, std::string* error) = 0;

  // Keeps a copy of the file as "<name>.damaged-N" beside it, and leaves the file itself
  // in place. The new path (after the older copies are pruned), or nothing (and `error`
  // says why).
  virtual std::optional<std::string> CopyAside(const std::string& path, std::string* error) = 0;

  // Removes a file the game wrote, for good: once this returns true the file is gone,
  // whenever the process dies or the power fails afterwards. A file that does not
  // exist counts as removed. On failure `error` says why; a store that cannot remove
  // files (by default) fails.
  virtual bool RemoveFile(const std::string& path, std::string* error);

  // Creates the folder with any missing parents; true when it exists afterwards.
  virtual bool MakeFolder(const std::string& dir, std::string* error) = 0;

  // Whether the files written so far are kept: a store that answers later than the
  // write (a browser's) may still be taking some, or have refused one since (then
  // `why`, if given, says why). By default every write that returned is kept.
  enum class Kept { kAll, kWaiting, kRefused };
  virtual Kept WritesKept(std::string* why);

  // Runs after every successful WriteFile (and WriteCacheFile), on the thread that wrote,
  // with the file's path (a browser store persists its files from here). Set it before
  // the first write.
  using WrittenHook = std::function<void(const std::string& path)>;
  void OnWritten(WrittenHook hook);

  // Files the game can make again (caches, such as the rasters of its pictures). A store
  // keeps each one whole or not at all, but it may lose any of them; one that keeps none
  // leaves these calls as they are here.

  // As WriteFile, without waiting for the disk. By default it is WriteFile.
  bool WriteCacheFile(const std::string& dir, const std::string& name, std::string_view text,
                      std::string* error);
  struct CacheEntry {
    std::string name;          // the file's name in its folder
    std::uintmax_t bytes = 0;  // its size
    std::int64_t usedAt = 0;   // when it was written or touched last; larger is later
  };
  // The regular files directly in `dir` (none when it does not exist); none by default.
  virtual std::vector<CacheEntry> ListCacheFiles(const std::string& dir);
  // Notes that the file was used just now; by default nothing.
  virtual void TouchCacheFile(const std::string& path);
  // Removes the file; true when it is gone afterwards. By default false.
  virtual bool RemoveCacheFile(const std::string& path);

 protected:
  // The write itself (see WriteFile).
  virtual bool Write(const std::string& dir, const std::string& name, std::string_view text,
                     std::string* error) = 0;
  // The write of WriteCacheFile; by default Write.
  virtual bool WriteCache(const std::string& dir, const std::string& name, std::string_view text,
                          std::string* error) {
    return Write(dir, name, text, error);
  }

 private:
  void Written(const std::string& path);  // runs the hook
  std::mutex hookMutex_;
  WrittenHook written_;
};

// Files on a POSIX file system: temporary file, flush, rename, flush of the folder.
std::unique_ptr<Storage> MakePosixStorage();

}  // namespace engine
