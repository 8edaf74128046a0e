/*
 * Saves files so that a failed write leaves the previous one in place: the text goes to a
 * temporary file, is flushed and then takes the target's name. In background mode WriteFile only
 * queues the text, and a single writer thread saves it, sharing the queue, the flags writing_ and
 * stop_ and the failure list under mutex_. Reading a file or setting it aside first waits for that
 * queue in Flush. The thread does not log its failures; the next WriteFile or Flush does.
 */
#include "progress/IOTools.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "engine/Log.hpp"

namespace net::quillfen {

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

// Flushes a folder's entries (a rename) to the disk. Folders that cannot be flushed
// (some file systems refuse) are not an error: the rename itself has happened.
void SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

bool WriteAll(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  // write may take only part of the text, so the loop goes on from where it stopped; a call
  // interrupted by a signal is repeated.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string IOTools::ReadFile(std::string_view filePath, std::string* error) {
  Flush();
  if (error) error->clear();
  std::string path(filePath);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A path that does not exist is no error: text and *error both come back empty. Other failures
    // give their reason.
    if (errno != ENOENT && errno != ENOTDIR && error) *error = Reason(errno);
    return {};
  }
  // Opening a folder read-only succeeds, so it has to be told apart here.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = "it is a folder, not a file";
    return {};
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = Reason(errno);
      ::close(fd);
      return {};
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

namespace {

// Writes the file the safe way; the reason for a failure, or nothing.
std::optional<std::string> WriteNow(const std::string& dir, const std::string& fileName,
                                    std::string_view text) {
  std::string target = dir + "/" + fileName;
  // Kept in the target's folder, because a rename cannot cross file systems.
  std::string temp = target + std::string(IOTools::kTempSuffix);
  auto fail = [&](std::string_view step, int err) -> std::optional<std::string> {
    return "IOTools: cannot save " + target + ": " + std::string(step) + ": " + Reason(err) +
           "; the previous file is kept";
  };

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("cannot create the folder " + dir, ec.value());

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot open " + temp, errno);
  if (!WriteAll(fd, text)) {
    // Kept at once, since close and unlink may change errno.
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail("cannot write " + temp, err);
  }
  int syncResult;
  // The bytes must reach the disk before the rename; otherwise a crash could leave the target's
  // name on a file with missing content.
  while ((syncResult = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  if (syncResult != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail("cannot flush " + temp, err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail("cannot close " + temp, err);
  }
  // Replaces the target in one step, so a reader finds either the old file or the new one, not a
  // half-written one.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail("cannot replace it with " + temp, err);
  }
  SyncFolder(dir);
  return std::nullopt;
}

}  // namespace

bool IOTools::WriteFile(std::string_view dirPath, std::string_view fileName,
                        std::string_view text) {
  if (!background_) {
    auto failure = WriteNow(std::string(dirPath), std::string(fileName), text);
    if (failure) engine::log::Error(*failure);
    if (!failure && written_) written_();
    return !failure;
  }
  std::vector<std::string> failures;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock and logged after it is released, so that logging does not hold up
    // the writer.
    failures.swap(failures_);
    bool queued = false;
    // A job being written has already left the queue, so a newer text for the same file gets an
    // entry of its own and is written after it.
    for (auto& job : queue_)
      if (job.dir == dirPath && job.name == fileName) {
        job.text.assign(text);  // not written yet: only the newest text is
        queued = true;
        break;
      }
    if (!queued) queue_.push_back({std::string(dirPath), std::string(fileName), std::string(text)});
  }
  wake_.notify_one();
  LogFailures(std::move(failures));
  // True means queued here, not written; a failure appears later in the log.
  return true;
}

void IOTools::SaveInBackground(bool on) {
  if (on == background_) return;
  if (on) {
    stop_ = false;
    writer_ = std::thread([this] { WriterLoop(); });
    // Set after the thread exists, so if starting it throws, saves go on being written directly.
    background_ = true;
    return;
  }
  Flush();
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the writer cannot miss it between testing its condition and going to
    // sleep.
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
    // An empty queue is not enough: the last job leaves it before it is written, and writing_
    // covers that time.
    idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
    failures.swap(failures_);
  }
  LogFailures(std::move(failures));
}

void IOTools::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // stop_ alone does not end the loop; jobs still queued are written first.
    if (queue_.empty()) return;  // asked to stop, and nothing is left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    // Released during the slow disk work, so that WriteFile can go on queueing.
    lock.unlock();
    std::optional<std::string> failure;
    // An exception leaving the thread's function would end the program, so it becomes a failure
    // message.
    try {
      failure = WriteNow(job.dir, job.name, job.text);
    } catch (const std::exception& e) {
      failure = "IOTools: cannot save " + job.dir + "/" + job.name + ": " + e.what();
    }
    lock.lock();
    writing_ = false;
    if (failure) failures_.push_back(std::move(*failure));
    idle_.notify_all();
  }
}

void IOTools::LogFailures(std::vector<std::string> failures) {
  for (auto& failure : failures) engine::log::Error(failure);
}

// Writes what is queued and joins the thread; destroying a std::thread that is still joinable ends
// the program.
IOTools::~IOTools() { SaveInBackground(false); }

std::optional<std::string> IOTools::MoveAside(std::string_view filePath, std::string* error) {
  Flush();
  std::string path(filePath);
  std::string dir = std::filesystem::path(path).parent_path().string();
  // Tries .damaged-1, .damaged-2 and so on until a name is free.
  for (int n = 1; n <= 9999; ++n) {
    std::string aside = path + ".damaged-" + std::to_string(n);
    // A hard link fails when the name is taken, so nothing is ever overwritten.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      // The file has both names at this point. If the old one cannot be removed, the new one is
      // taken back, so a failure leaves things as they were.
      if (::unlink(path.c_str()) != 0) {
        int err = errno;
        ::unlink(aside.c_str());
        if (error) *error = Reason(err);
        return std::nullopt;
      }
      SyncFolder(dir.empty() ? "." : dir);
      if (written_) written_();
      return aside;
    }
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == ENOTSUP || errno == EXDEV || errno == EMLINK) {
      // A file system without hard links: rename, after making sure the name is free.
      struct stat st {};
      // lstat does not follow links, so even a symbolic link to nothing counts as a taken name.
      if (::lstat(aside.c_str(), &st) == 0) continue;
      if (::rename(path.c_str(), aside.c_str()) == 0) {
        SyncFolder(dir.empty() ? "." : dir);
        if (written_) written_();
        return aside;
      }
    }
    if (error) *error = Reason(errno);
    return std::nullopt;
  }
  if (error) *error = "every name up to .damaged-9999 is taken";
  return std::nullopt;
}

std::optional<std::string> IOTools::CopyAside(std::string_view filePath, std::string* error) {
  Flush();
  std::string path(filePath);
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  std::optional<std::string> text;  // read once, if a real copy has to be written
  for (int n = 1; n <= 9999; ++n) {
    std::string aside = path + ".damaged-" + std::to_string(n);
    // A second name for the same bytes: saves replace the file by a rename, so the
    // name kept aside goes on holding the old bytes. It fails when the name is taken.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      SyncFolder(dir);
      return aside;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK) {
      if (error) *error = Reason(errno);
      return std::nullopt;
    }
    // A file system without hard links: write a copy under a free name.
    if (!text) {
      std::string readError;
      text = ReadFile(path, &readError);
      if (!readError.empty()) {
        if (error) *error = readError;
        return std::nullopt;
      }
    }
    // O_EXCL makes the open fail on an existing name, so the copy overwrites nothing either.
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = Reason(errno);
      return std::nullopt;
    }
    bool ok = WriteAll(fd, *text) && ::fsync(fd) == 0;
    int err = errno;
    // An error on close counts as a failed copy, but does not replace the reason of an earlier
    // one.
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      ::unlink(aside.c_str());
      if (error) *error = Reason(err);
      return std::nullopt;
    }
    SyncFolder(dir);
    return aside;
  }
  if (error) *error = "every name up to .damaged-9999 is taken";
  return std::nullopt;
}

}  // namespace net::quillfen
