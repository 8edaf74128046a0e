#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/Storage.hpp"

namespace engine {

bool Storage::WriteFile(const std::string& dir, const std::string& name, std::string_view text,
                        std::string* error) {
  if (!Write(dir, name, text, error)) return false;
  Written(dir + "/" + name);
  return true;
}

void Storage::Written(const std::string& path) {
  WrittenHook hook;
  {
    std::lock_guard lock(hookMutex_);
    hook = written_;
  }
  if (hook) hook(path);
}

bool Storage::WriteCacheFile(const std::string& dir, const std::string& name, std::string_view text,
                             std::string* error) {
  if (!WriteCache(dir, name, text, error)) return false;
  Written(dir + "/" + name);
  return true;
}

Storage::Kept Storage::WritesKept(std::string* /*why*/) {
  return Kept::kAll;
}

std::vector<Storage::CacheEntry> Storage::ListCacheFiles(const std::string&) {
  return {};
}

void Storage::TouchCacheFile(const std::string&) {}

bool Storage::ReadFileInto(const std::string& path, std::size_t maxBytes, std::string& text,
                           std::string* error) {
  auto read = ReadFile(path, maxBytes, error);
  if (!read) return false;
  text = std::move(*read);
  return true;
}

bool Storage::ReadFileSplit(const std::string& path, std::size_t maxBytes, std::size_t headBytes,
                            std::string& head, const PlaceRest& place, std::string* error) {
  auto text = ReadFile(path, maxBytes, error);
  if (!text) return false;
  head.assign(*text, 0, std::min(headBytes, text->size()));
  const std::size_t rest = text->size() - head.size();
  char* to = place(head, rest);
  if (!to) return false;
  std::memcpy(to, text->data() + head.size(), rest);
  return true;
}

bool Storage::RemoveFile(const std::string&, std::string* error) {
  if (error) *error = "this storage cannot remove files";
  return false;
}

bool Storage::RemoveCacheFile(const std::string&) {
  return false;
}

void Storage::OnWritten(WrittenHook hook) {
  std::lock_guard lock(hookMutex_);
  written_ = std::move(hook);
}

namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

void Set(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// What a path that is not a regular file is, in words.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string NotAFile(mode_t mode) {
  std::string kind = KindOf(mode);
  return kind == "not a regular file" ? "it is " + kind : "it is " + kind + ", not a file";
}

std::string SizeText(std::size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// Flushes a folder's entries (a rename) to the disk. Folders that cannot be flushed
// (some file systems refuse) are not an error: the rename itself has happened.
void SyncFolder(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

// The numbers N of the files "<path>.damaged-N" beside the file, in increasing order.
std::vector<int> CopyNumbers(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  const std::string prefix = file.filename().string() + ".damaged-";
  std::vector<int> numbers;
  std::error_code ec;
  for (auto it = fs::directory_iterator(file.parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 ||
        name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] == '0')
      continue;
    int n = 0;
    for (std::size_t i = prefix.size(); i < name.size() && n >= 0; ++i)
      n = name[i] >= '0' && name[i] <= '9' ? n * 10 + (name[i] - '0') : -1;
    if (n > 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// The first number for a new copy: one past the newest.
int NextCopyNumber(const std::string& path) {
  auto numbers = CopyNumbers(path);
  return numbers.empty() ? 1 : numbers.back() + 1;
}

// Keeps the newest Storage::kKeptCopies copies of the file, numbered from 1 in the order
// they were made, and removes the older ones. A folder kept aside is never removed.
void KeepNewestCopies(const std::string& path) {
  auto name = [&path](int n) { return path + ".damaged-" + std::to_string(n); };
  auto numbers = CopyNumbers(path);
  std::vector<int> kept;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    struct stat st {};
    const bool folder = ::lstat(name(numbers[i]).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (i + Storage::kKeptCopies >= numbers.size() || folder || ::unlink(name(numbers[i]).c_str()) != 0)
      kept.push_back(numbers[i]);
  }
  // Renumbered by hard links, which never overwrite a name that is taken; without them
  // by a rename to a name found free.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const int to = static_cast<int>(i) + 1;
    if (kept[i] == to) continue;
    const std::string from = name(kept[i]), into = name(to);
    if (::link(from.c_str(), into.c_str()) == 0) {
      ::unlink(from.c_str());
      continue;
    }
    struct stat st {};
    if (errno == EEXIST || ::lstat(into.c_str(), &st) == 0 || ::rename(from.c_str(), into.c_str()) != 0)
      break;
  }
  SyncFolder(std::filesystem::path(path).parent_path().string());
}

bool WriteAll(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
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

// An open file being read, with the checks every read makes: a regular file, no
// larger than the limit. Closed when it goes.
struct Reading {
  Reading(const std::string& path, std::size_t maxBytes, std::string* error)
      : path(path), maxBytes(maxBytes), error(error) {}
  ~Reading() {
    if (fd >= 0) ::close(fd);
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  bool Open() {
    if (error) error->clear();
    // Not blocking: a pipe with no writer must not hold the game up at the open.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      if (errno != ENOENT && errno != ENOTDIR) Set(error, Reason(errno));
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      Set(error, Reason(errno));
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      Set(error, NotAFile(st.st_mode));
      return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return TooLarge();
    size = static_cast<std::size_t>(st.st_size);
    return true;
  }

  bool TooLarge() {
    Set(error, "it is larger than " + SizeText(maxBytes));
    return false;
  }

  // Reads `bytes` bytes into `to`; false (and why) when the file ends first.
  bool ReadExactly(char* to, std::size_t bytes) {
    std::size_t got = 0;
    while (got < bytes) {
      ssize_t n = ::read(fd, to + got, bytes - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        Set(error, Reason(errno));
        return false;
      }
      if (n == 0) {
        Set(error, "it got shorter while it was read");
        return false;
      }
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Whether nothing follows what was read (a file that grew meanwhile fails).
  bool AtEnd() {
    char more;
    for (;;) {
      ssize_t n = ::read(fd, &more, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Set(error, Reason(errno));
        return false;
      }
      if (n > 0) Set(error, "it grew while it was read");
      return n == 0;
    }
  }

  const std::string& path;
  std::size_t maxBytes;
  std::string* error;
  int fd = -1;
  std::size_t size = 0;
};

class PosixStorage final : public Storage {
 public:
  std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes,
                                      std::string* error) override {
    std::string text;
    if (!ReadFileInto(path, maxBytes, text, error)) return std::nullopt;
    return text;
  }

  bool ReadFileInto(const std::string& path, std::size_t maxBytes, std::string& text,
                    std::string* error) override {
    Reading file(path, maxBytes, error);
    if (!file.Open()) return false;
    // Read straight into the text, sized for the file and a byte more, so that a
    // file that grew meanwhile is noticed. A text that held a longer file before is
    // only shortened: its memory is used again as it is.
    const std::size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    const std::size_t size = std::min(file.size + 1, limit);
    if (text.capacity() < size) text.clear();  // nothing to copy into the larger block
    text.resize(size);
    std::size_t got = 0;
    for (;;) {
      if (got == text.size()) {
        if (got >= limit) return file.TooLarge();  // grew
        text.resize(std::min(std::max<std::size_t>(got * 2, 16384), limit));
      }
      ssize_t n = ::read(file.fd, text.data() + got, text.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        Set(error, Reason(errno));
        return false;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) return file.TooLarge();
    text.resize(got);
    return true;
  }

  bool ReadFileSplit(const std::string& path, std::size_t maxBytes, std::size_t headBytes,
                     std::string& head, const PlaceRest& place, std::string* error) override {
    Reading file(path, maxBytes, error);
    if (!file.Open()) return false;
    head.resize(std::min(headBytes, file.size));
    if (!file.ReadExactly(head.data(), head.size())) return false;
    const std::size_t rest = file.size - head.size();
    char* to = place(head, rest);
    return to && file.ReadExactly(to, rest) && file.AtEnd();
  }

  std::optional<std::string> MoveAside(const std::string& path, std::string* error) override {
    auto moved = MoveAsideOnce(path, error);
    if (moved) KeepNewestCopies(path);
    return moved ? std::optional<std::string>(NewestCopy(path)) : std::nullopt;
  }

  std::optional<std::string> CopyAside(const std::string& path, std::string* error) override {
    auto copied = CopyAsideOnce(path, error);
    if (copied) KeepNewestCopies(path);
    return copied ? std::optional<std::string>(NewestCopy(path)) : std::nullopt;
  }

 private:
  // The name of the newest copy of the file.
  static std::string NewestCopy(const std::string& path) {
    auto numbers = CopyNumbers(path);
    return path + ".damaged-" + std::to_string(numbers.empty() ? 1 : numbers.back());
  }

  std::optional<std::string> MoveAsideOnce(const std::string& path, std::string* error) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    for (int n = NextCopyNumber(path); n <= 9999; ++n) {
      std::string aside = path + ".damaged-" + std::to_string(n);
      // A hard link fails when the name is taken, so nothing is ever overwritten.
      if (::link(path.c_str(), aside.c_str()) == 0) {
        if (::unlink(path.c_str()) != 0) {
          int err = errno;
          ::unlink(aside.c_str());
          Set(error, Reason(err));
          return std::nullopt;
        }
        SyncFolder(dir);
        return aside;
      }
      if (errno == EEXIST) continue;
      if (errno == EPERM || errno == ENOTSUP || errno == EXDEV || errno == EMLINK) {
        // A file system without hard links (or a folder): rename, after making sure
        // the name is free.
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) {
          SyncFolder(dir);
          return aside;
        }
      }
      Set(error, Reason(errno));
      return std::nullopt;
    }
    Set(error, "every name up to .damaged-9999 is taken");
    return std::nullopt;
  }

  std::optional<std::string> CopyAsideOnce(const std::string& path, std::string* error) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    std::optional<std::string> text;  // read once, if a real copy has to be written
    for (int n = NextCopyNumber(path); n <= 9999; ++n) {
      std::string aside = path + ".damaged-" + std::to_string(n);
      // A second name for the same bytes: saves replace the file by a rename, so the
      // name kept aside goes on holding the old bytes. It fails when the name is taken.
      if (::link(path.c_str(), aside.c_str()) == 0) {
        SyncFolder(dir);
        return aside;
      }
      if (errno == EEXIST) continue;
      if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK) {
        Set(error, Reason(errno));
        return std::nullopt;
      }
      // A file system without hard links: write a copy under a free name.
      if (!text) {
        std::string readError;
        text = ReadFile(path, kDefaultReadLimit, &readError);
        if (!text) {
          Set(error, readError.empty() ? "it is gone" : readError);
          return std::nullopt;
        }
      }
      int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        Set(error, Reason(errno));
        return std::nullopt;
      }
      bool ok = WriteAll(fd, *text) && ::fsync(fd) == 0;
      int err = errno;
      if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
      }
      if (!ok) {
        ::unlink(aside.c_str());
        Set(error, Reason(err));
        return std::nullopt;
      }
      SyncFolder(dir);
      return aside;
    }
    Set(error, "every name up to .damaged-9999 is taken");
    return std::nullopt;
  }

 public:
  bool MakeFolder(const std::string& dir, std::string* error) override {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec && std::filesystem::is_directory(dir, ec)) return true;
    Set(error, ec ? Reason(ec.value()) : "it is not a folder");
    return false;
  }

  std::vector<CacheEntry> ListCacheFiles(const std::string& dir) override {
    std::vector<CacheEntry> out;
    std::error_code ec;
    namespace fs = std::filesystem;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      out.push_back(
          {it->path().filename().string(), static_cast<std::uintmax_t>(st.st_size),
           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    return out;
  }

  void TouchCacheFile(const std::string& path) override {
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  }

  bool RemoveFile(const std::string& path, std::string* error) override {
    if (::unlink(path.c_str()) != 0) {
      if (errno == ENOENT) return true;
      Set(error, "cannot remove it: " + Reason(errno));
      return false;
    }
    SyncFolder(std::filesystem::path(path).parent_path().string());
    return true;
  }

  bool RemoveCacheFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  }

 protected:
  bool Write(const std::string& dir, const std::string& name, std::string_view text,
             std::string* error) override {
    return Replace(dir, name, text, error, true);
  }
  bool WriteCache(const std::string& dir, const std::string& name, std::string_view text,
                  std::string* error) override {
    return Replace(dir, name, text, error, false);
  }

 private:
  // Temporary file, written whole, renamed over the old one; `flush`: each step reaches
  // the disk before the next.
  bool Replace(const std::string& dir, const std::string& name, std::string_view text,
               std::string* error, bool flush) {
    std::string target = dir + "/" + name;
    std::string temp = target + std::string(kTempSuffix);
    auto fail = [&](const std::string& step, const std::string& why) {
      Set(error, step + ": " + why);
      return false;
    };

    std::string why;
    if (!MakeFolder(dir, &why)) return fail("cannot create the folder " + dir, why);
    // Only a regular file is replaced: a device, a pipe or a folder under the name
    // stays what it is.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return fail("cannot replace " + target, NotAFile(st.st_mode));
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return fail("cannot replace " + target, NotAFile(st.st_mode));

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("cannot open " + temp, Reason(errno));
    if (!WriteAll(fd, text)) {
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail("cannot write " + temp, Reason(err));
    }
    int synced = 0;
    while (flush && (synced = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    if (synced != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail("cannot flush " + temp, Reason(err));
    }
    if (::close(fd) != 0) {
      int err = errno;
      ::unlink(temp.c_str());
      return fail("cannot close " + temp, Reason(err));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      int err = errno;
      ::unlink(temp.c_str());
      return fail("cannot replace it with " + temp, Reason(err));
    }
    if (flush) SyncFolder(dir);
    return true;
  }
};

}  // namespace

std::unique_ptr<Storage> MakePosixStorage() {
  return std::make_unique<PosixStorage>();
}

}  // namespace engine
