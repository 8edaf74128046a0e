/*
 * Turns each save or removal into a job that Run carries out, either on the caller's thread or on
 * a writer thread fed through queue_. Hand picks the path; WriterLoop takes jobs off the queue and
 * leaves failure messages in failures_, which a later Hand or Flush logs on its own caller's
 * thread. A job that fails waits in failed_ for a later save to take it along. mutex_ guards this
 * shared state but is released during the disk work, so a caller can queue a job while another is
 * being written.
 */
#include "framework/IOTools.hpp"

#include <exception>

#include "engine/Application.hpp"
#include "engine/Log.hpp"

namespace net::quillfen {

engine::Storage& IOTools::CurrentStorage() {
  if (engine::Application::HasCurrent()) return engine::Application::Current().GetStorage();
  static std::unique_ptr<engine::Storage> posix = engine::MakePosixStorage();
  return *posix;
}

std::string IOTools::ReadFile(std::string_view filePath, std::string* error, std::size_t maxBytes) {
  Flush();
  std::string why;
  auto text = CurrentStorage().ReadFile(std::string(filePath), maxBytes, &why);
  // Assigned on every call, so a message left in the caller's string by an earlier read does not
  // linger.
  if (error) *error = why;
  return text ? std::move(*text) : std::string();
}

std::optional<std::string> IOTools::Run(const Job& job) {
  std::string target = job.dir + "/" + job.name;
  std::string why;
  bool written = false;
  try {
    written = job.remove ? job.storage->RemoveFile(target, &why)
                         : job.storage->WriteFile(job.dir, job.name, job.text, &why);
  } catch (const std::exception& e) {
    // An exception counts as an ordinary failure; if it left the writer's thread function, it
    // would end the program.
    why = e.what();
  }
  std::lock_guard lock(mutex_);
  auto same = [&](const Job& j) { return j.dir == job.dir && j.name == job.name; };
  // Taken before the erase below, so a retry that fails again still finds its own entry and raises
  // no second notice.
  const bool failingBefore = !failed_.empty();
  std::erase_if(failed_, same);
  if (written) {
    loggedReasons_.erase(target);
    return std::nullopt;
  }
  // A newer text handed over meanwhile replaces this one; otherwise it waits for a retry.
  bool newer = std::any_of(queue_.begin(), queue_.end(), same);
  if (!newer) {
    if (!failingBefore) noticeDue_ = true;  // saving has just started to fail
    failed_.push_back(job);
  }
  std::string& logged = loggedReasons_[target];
  if (logged == why) return std::nullopt;  // said already; the player has been told
  logged = why;
  return std::string("IOTools: cannot ") + (job.remove ? "remove " : "save ") + target + ": " + why + "; the previous file is kept";
}

// Returns copies, because Run erases the file's entry from failed_ while still reading its job;
// until that moment SavesFailing stays true.
std::vector<IOTools::Job> IOTools::TakeRetries() {
  std::vector<Job> retries;
  for (auto& job : failed_) {
    bool newer = std::any_of(queue_.begin(), queue_.end(),
                             [&](const Job& j) { return j.dir == job.dir && j.name == job.name; });
    if (!newer) retries.push_back(job);
  }
  return retries;
}

bool IOTools::WriteFile(std::string_view dirPath, std::string_view fileName,
                        std::string_view text) {
  // The job keeps a bare pointer to the storage current at this call, so that storage must stay
  // alive until the job has succeeded or been replaced, retries included.
  return Hand({&CurrentStorage(), std::string(dirPath), std::string(fileName), std::string(text)});
}

bool IOTools::RemoveFile(std::string_view dirPath, std::string_view fileName) {
  return Hand({&CurrentStorage(), std::string(dirPath), std::string(fileName), {}, true});
}

bool IOTools::Hand(Job job) {
  if (!background_) {
    std::vector<Job> retries;
    {
      // Held only while copying: Run locks the same mutex, which is not recursive.
      std::lock_guard lock(mutex_);
      retries = TakeRetries();
    }
    std::vector<std::string> failures;
    auto failure = Run(job);
    // The file just handled is skipped. If "1" failed for a file and "2" is saved now, the copied
    // retry still holds "1" and would put the old text back over "2".
    for (auto& retry : retries)
      if (retry.dir != job.dir || retry.name != job.name)
        if (auto again = Run(retry)) failures.push_back(std::move(*again));
    if (failure) failures.insert(failures.begin(), *failure);
    LogFailures(std::move(failures));
    std::lock_guard lock(mutex_);
    return std::none_of(failed_.begin(), failed_.end(),
                        [&](const Job& j) { return j.dir == job.dir && j.name == job.name; });
  }
  std::vector<std::string> failures;
  {
    std::lock_guard lock(mutex_);
    failures.swap(failures_);
    auto queue = [&](Job&& next) {
      for (auto& queued : queue_)
        if (queued.dir == next.dir && queued.name == next.name) {
          queued.text = std::move(next.text);  // not written yet: only the newest text is
          // A removal that meets a waiting save of the same file turns that entry into a removal,
          // at its old place in the queue.
          queued.remove = next.remove;
          return;
        }
      queue_.push_back(std::move(next));
    };
    std::vector<Job> retries = TakeRetries();
    queue(std::move(job));
    for (auto& retry : retries) queue(std::move(retry));
  }
  wake_.notify_one();
  LogFailures(std::move(failures));
  return true;
}

void IOTools::PollStorage() {
  const engine::Storage::Kept kept = CurrentStorage().WritesKept(nullptr);
  std::lock_guard lock(mutex_);
  const bool failingBefore = !failed_.empty() || storageRefused_;
  storageRefused_ = kept == engine::Storage::Kept::kRefused;
  storageWaiting_ = kept == engine::Storage::Kept::kWaiting;
  if (storageRefused_ && !failingBefore) noticeDue_ = true;  // saving has just started to fail
}

bool IOTools::SavesFailing() {
  PollStorage();
  std::lock_guard lock(mutex_);
  return !failed_.empty() || storageRefused_;
}

bool IOTools::TakeFailureNotice() {
  PollStorage();
  std::lock_guard lock(mutex_);
  // A notice still due after saving has recovered is dropped here, not kept for a later failure.
  bool due = noticeDue_ && (!failed_.empty() || storageRefused_);
  noticeDue_ = false;
  return due;
}

std::optional<bool> IOTools::SavesKept() {
  Flush();
  PollStorage();
  std::lock_guard lock(mutex_);
  if (!failed_.empty() || storageRefused_) return false;
  if (storageWaiting_) return std::nullopt;
  return true;
}

void IOTools::SaveInBackground(bool on) {
  if (on == background_) return;
  if (on) {
    stop_ = false;
    writer_ = std::thread([this] { WriterLoop(); });
    background_ = true;
    return;
  }
  Flush();
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the writer cannot miss it between testing its condition and falling
    // asleep.
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
  background_ = false;
}

void IOTools::Flush() {
  if (!background_) return;
  std::vector<std::string> failures;
  {
    std::unique_lock lock(mutex_);
    // Both tests are needed: a job being written has already left queue_. Failed jobs are not
    // waited for, nor tried again here.
    idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
    failures.swap(failures_);
  }
  LogFailures(std::move(failures));
}

void IOTools::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // asked to stop, and nothing is left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    std::optional<std::string> failure = Run(job);
    lock.lock();
    writing_ = false;
    if (failure) failures_.push_back(std::move(*failure));
    idle_.notify_all();
  }
}

void IOTools::LogFailures(std::vector<std::string> failures) {
  for (auto& failure : failures) engine::log::Error(failure);
}

IOTools::~IOTools() {
  // A std::thread destroyed while still joinable ends the program, so the writer is joined first.
  SaveInBackground(false);
}

std::optional<std::string> IOTools::MoveAside(std::string_view filePath, std::string* error) {
  // A queued write landing after the move would create the file again under its old name.
  Flush();
  std::string why;
  auto moved = CurrentStorage().MoveAside(std::string(filePath), &why);
  if (!moved && error) *error = why;
  return moved;
}

std::optional<std::string> IOTools::CopyAside(std::string_view filePath, std::string* error) {
  Flush();
  std::string why;
  auto copied = CurrentStorage().CopyAside(std::string(filePath), &why);
  if (!copied && error) *error = why;
  return copied;
}

}  // namespace net::quillfen
