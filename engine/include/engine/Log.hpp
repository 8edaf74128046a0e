// The engine log: info, warning and error lines. The log file takes every line;
// standard error takes warnings and errors, and info lines too when verbose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Plain, Warning, Error };

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(Level level, std::string_view message);

// Opens (appends to) the log file: every line goes there. Once it holds kFileLimit bytes
// it becomes the older file ("<file>.1", replacing the one before) and a new one begins,
// so that the log never takes more than twice that.
inline constexpr std::uintmax_t kFileLimit = 1u << 20;
void OpenFile(const std::filesystem::path& file);
void CloseFile();
// Standard error output can be silenced (tests keep their output readable).
void SetStderr(bool enabled);
// Info lines on standard error as well (off by default).
void SetVerbose(bool verbose);

using Sink = std::function<void(Level, std::string_view)>;
// Extra receivers of every line; returns an id for RemoveSink.
int AddSink(Sink sink);
void RemoveSink(int id);

// Collects every line written while it lives; tests read what was logged.
class Capture {
 public:
  struct Line {
    Level level;
    std::string text;
  };
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::vector<Line>& Lines() const { return lines_; }
  std::size_t Count(Level level) const;
  bool Contains(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int id_;
};

}  // namespace engine::log

namespace engine {

// Programming errors go through a replaceable handler. The default throws
// AssertionError, which the frame loop logs before abandoning the callback.
struct AssertionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
using AssertHandler = std::function<void(std::string_view message)>;
void SetAssertHandler(AssertHandler handler);  // empty restores the default
void AssertFailed(std::string_view message);

#define ENGINE_ASSERT(cond, msg)                    \
  do {                                              \
    if (!(cond)) ::engine::AssertFailed(msg);       \
  } while (false)

}  // namespace engine
