// Whole-file reading and writing for the save files, over the application's storage
// (engine/Storage.hpp): a write replaces the file whole or not at all.
//
// Waiting for the disk takes milliseconds, most of a frame. While saving in the background
// (BackgroundSaves), a write hands its text to a writer thread and returns at once; the
// thread writes each file in the same safe way, and a file saved again before its turn
// is written once, with its newest text. Reading a file or moving it aside first waits
// for the writes handed over so far.
//
// A write that fails (a full or read-only disk) keeps its text and is tried again with
// the next write of any file, until it succeeds or a newer text replaces it. Meanwhile
// SavesFailing() is true, and TakeFailureNotice() is true once, so that the player can
// be told once that progress is not being saved. A storage that answers later than the
// write (a browser's) is asked each time whether it kept the files, and its refusal
// counts as a failure too.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Storage.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class IOTools : public SingletonBase<IOTools> {
 public:
  // Suffix of the temporary file a write goes through ("PlayerData.json.tmp").
  static constexpr std::string_view kTempSuffix = engine::Storage::kTempSuffix;

  // The whole text of the file; "" when it does not exist. When it exists but cannot
  // be read (not a regular file, larger than `maxBytes`, a read error), "" as well, and
  // `error` (if given) says why; it stays empty otherwise.
  std::string ReadFile(std::string_view filePath, std::string* error = nullptr,
                       std::size_t maxBytes = engine::Storage::kDefaultReadLimit);

  // Creates `dirPath` with any missing parents, then replaces dirPath/fileName with
  // `text`. On failure the old file is left as it was, the failure is logged with the
  // path and the reason, and false is returned. In the background the write is only
  // handed over (true); a failure is then logged at the next write or Flush.
  bool WriteFile(std::string_view dirPath, std::string_view fileName, std::string_view text);

  // Removes dirPath/fileName, in turn with the writes handed over before (a write of the
  // file still waiting is dropped). A file that does not exist counts as removed. A
  // failure is logged and tried again as a failed write is.
  bool RemoveFile(std::string_view dirPath, std::string_view fileName);

  // True while the newest text of some file could not be written, or the storage
  // refused to keep one.
  bool SavesFailing();
  // True once each time saving starts to fail (after having worked, or at the start).
  bool TakeFailureNotice();
  // Whether every save so far is kept: true, false while saving fails, or nothing while
  // the storage is still taking some (a browser's store answers after the write). Waits
  // for the writes handed over first.
  std::optional<bool> SavesKept();

  // Hands writes to the writer thread (on) or makes them at once (off: first waits for
  // the writes handed over).
  void SaveInBackground(bool on);
  bool SavingInBackground() const { return background_; }
  // Waits until every write handed over is on the disk, and logs the failures.
  void Flush();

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
    engine::Storage* storage = nullptr;
    std::string dir;
    std::string name;
    std::string text;
    bool remove = false;  // the file is removed rather than written
  };
  bool Hand(Job job);
  // The current application's storage, or the POSIX one without an application.
  static engine::Storage& CurrentStorage();
  // Writes the job; the message to log for a failure, or nothing. Keeps a failed job
  // for a retry and keeps SavesFailing up to date. Called with the mutex not held.
  std::optional<std::string> Run(const Job& job);
  // Failed jobs not replaced by newer text, for a retry; the mutex is held.
  std::vector<Job> TakeRetries();
  void WriterLoop();
  void LogFailures(std::vector<std::string> failures);

  bool background_ = false;
  std::thread writer_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job was queued, or the writer is to stop
  std::condition_variable idle_;  // the writer finished a job
  std::deque<Job> queue_;
  bool writing_ = false;
  bool stop_ = false;
  std::vector<std::string> failures_;
  std::vector<Job> failed_;  // the newest text of each file that could not be written
  bool noticeDue_ = false;
  // What the storage said when last asked (PollStorage): it refused a file, or is still
  // taking some.
  bool storageRefused_ = false;
  bool storageWaiting_ = false;
  void PollStorage();
  std::map<std::string, std::string> loggedReasons_;  // the last failure logged for each file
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
