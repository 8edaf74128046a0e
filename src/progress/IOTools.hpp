// Whole-file reading and writing for the save files.
//
// A write never leaves a half-written file behind: the text goes to a temporary file in
// the same folder, is flushed to the disk, and is renamed over the old file; then the
// folder itself is flushed. Whenever the process dies or the power fails, the file holds
// either its old or its new text, whole.
//
// Waiting for the disk takes milliseconds, most of a frame. While saving in the background
// (BackgroundSaves), a write hands its text to a writer thread and returns at once; the
// thread writes each file in the same safe way, and a file saved again before its turn
// is written once, with its newest text. Reading a file or moving it aside first waits
// for the writes handed over so far.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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
  // path and the reason, and false is returned. In the background the write is only
  // handed over (true); a failure is then logged at the next write or Flush.
  bool WriteFile(std::string_view dirPath, std::string_view fileName, std::string_view text);

  // Hands writes to the writer thread (on) or makes them at once (off: first waits for
  // the writes handed over).
  void SaveInBackground(bool on);
  bool SavingInBackground() const { return background_; }
  // Waits until every write handed over is on the disk, and logs the failures.
  void Flush();
  // Called after each write made at once succeeded and after a file was moved aside:
  // where the files live in memory (a browser), this copies them to lasting storage.
  void OnWritten(std::function<void()> hook) { written_ = std::move(hook); }

  // Renames the file to "<name>.damaged-N" beside it, with the first N for which no
  // file exists: an earlier file is never overwritten. Returns the new path, or
  // nothing (and `error` says why) when the file could not be moved.
  std::optional<std::string> MoveAside(std::string_view filePath, std::string* error = nullptr);
  // Keeps the file as it is now under the first free name of the same kind, and
  // leaves the file itself in place: a later save replaces it, not the copy.
  std::optional<std::string> CopyAside(std::string_view filePath, std::string* error = nullptr);

  // Waits for the writes handed over.
  ~IOTools() override;

 private:
  friend class SingletonBase<IOTools>;
  IOTools() = default;

  struct Job {
    std::string dir;
    std::string name;
    std::string text;
  };
  void WriterLoop();
  void LogFailures(std::vector<std::string> failures);

  bool background_ = false;
  std::function<void()> written_;
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job was queued, or the writer is to stop
  std::condition_variable idle_;  // the writer finished a job
  std::deque<Job> queue_;
  bool writing_ = false;
  bool stop_ = false;
  std::vector<std::string> failures_;
};

// Saves in the background while it exists, and waits for the last writes when it goes.
class BackgroundSaves {
 public:
  BackgroundSaves() { IOTools::Instance().SaveInBackground(true); }
  ~BackgroundSaves() {
    if (IOTools::HasInstance()) IOTools::Instance().SaveInBackground(false);
  }
  BackgroundSaves(const BackgroundSaves&) = delete;
  BackgroundSaves& operator=(const BackgroundSaves&) = delete;
};

}  // namespace net::quillfen
