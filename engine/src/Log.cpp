/*
 * Sends log lines to stderr, to a size-limited file and to registered sinks, and decides what a
 * failed assertion does. The level functions all go through Write, which works on one State shared
 * by the process and guarded by its mutex. The file takes lines only after OpenFile, which also
 * begins a new one when the old one is already full. The assertion handler is kept apart, outside
 * that State and its mutex.
 */
#include "engine/Log.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

namespace engine::log {
namespace {
struct State {
  std::mutex mutex;
  std::ofstream file;
  std::filesystem::path path;  // of the open file
  std::uintmax_t bytes = 0;    // in it
  bool toStderr = true;
  bool verbose = false;
  std::map<int, Sink> sinks;
  int nextId = 1;
};
// Made on first use, so logging works even from another file's static initialiser.
State& S() {
  static State s;
  return s;
}

// The file in use becomes the older one ("parvelo.log.1", replacing the one before) and
// a new file is begun. The mutex is held.
void Rotate(State& s) {
  s.file.close();
  std::error_code ec;
  std::filesystem::path older = s.path;
  older += ".1";
  std::filesystem::rename(s.path, older, ec);
  // Where the file cannot be renamed it goes on taking lines, and is tried again later.
  s.file.open(s.path, ec ? std::ios::app : std::ios::trunc);
  // Also zeroed when the rename failed, so the next try comes after another kFileLimit bytes and
  // not at every line.
  s.bytes = 0;
}
}  // namespace

void Write(Level level, std::string_view message) {
  auto& s = S();
  std::map<int, Sink> sinks;
  {
    std::lock_guard lock(s.mutex);
    const char* tag = level == Level::Error     ? "[error] "
                      : level == Level::Warning ? "[warning] "
                                                : "";
    // Plain lines need verbose to reach stderr; the file and the sinks get them regardless.
    if (s.toStderr && (level != Level::Plain || s.verbose)) {
      std::string line = std::string(tag) + std::string(message) + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (s.file.is_open()) {
      s.file << tag << message << '\n';
      s.file.flush();
      // The 1 is the newline: "[error] " with "disk" counts 8 + 4 + 1 = 13.
      s.bytes += std::char_traits<char>::length(tag) + message.size() + 1;
      if (s.bytes >= kFileLimit) Rotate(s);
    }
    // Sinks run from a copy after the lock is released: the mutex is not recursive, so a sink that
    // logs or adds a sink would otherwise deadlock.
    sinks = s.sinks;
  }
  for (auto& [id, sink] : sinks) sink(level, message);
}

void Info(std::string_view message) {
  Write(Level::Plain, message);
}
void Warning(std::string_view message) {
  Write(Level::Warning, message);
}
void Error(std::string_view message) {
  Write(Level::Error, message);
}

void OpenFile(const std::filesystem::path& file) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  s.file.close();
  s.path = file;
  // An existing file is appended to, so its size counts towards the limit; a missing one gives an
  // error and counts as 0.
  s.bytes = std::filesystem::file_size(file, ec);
  if (ec) s.bytes = 0;
  if (s.bytes >= kFileLimit)
    Rotate(s);
  else
    s.file.open(file, std::ios::app);
}

void CloseFile() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.file.close();
}

void SetStderr(bool enabled) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.toStderr = enabled;
}

void SetVerbose(bool verbose) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.verbose = verbose;
}

int AddSink(Sink sink) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks[id] = std::move(sink);
  return id;
}

void RemoveSink(int id) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

Capture::Capture() {
  // The sink holds this object's address, so the destructor must unregister it.
  id_ = AddSink([this](Level l, std::string_view t) { lines_.push_back({l, std::string(t)}); });
}
Capture::~Capture() {
  RemoveSink(id_);
}

std::size_t Capture::Count(Level level) const {
  std::size_t n = 0;
  for (auto& l : lines_)
    if (l.level == level) ++n;
  return n;
}

bool Capture::Contains(std::string_view text) const {
  for (auto& l : lines_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace engine::log

namespace engine {
namespace {
AssertHandler& Handler() {
  static AssertHandler h;
  return h;
}
}  // namespace

void SetAssertHandler(AssertHandler handler) {
  Handler() = std::move(handler);
}

void AssertFailed(std::string_view message) {
  // With a handler set, AssertFailed returns once the handler does, and the caller runs on;
  // without one it throws.
  if (Handler()) {
    Handler()(message);
    return;
  }
  throw AssertionError("assertion failed: " + std::string(message));
}

}  // namespace engine
