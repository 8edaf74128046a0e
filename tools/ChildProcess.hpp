// A game process started by a tool: its standard output comes through a pipe and is
// cut into lines; its standard error goes to a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tools {

class ChildProcess {
 public:
  // Starts `argv[0]` with the arguments; `env` entries ("NAME=value") are added to the
  // tool's own environment. False (and `error` set) when it could not be started.
  bool Start(const std::vector<std::string>& argv, const std::filesystem::path& stderrFile,
             const std::vector<std::string>& env, std::string* error);
  ~ChildProcess();

  pid_t Pid() const { return pid_; }
  int OutputFd() const { return out_; }
  // Reads what is in the pipe now (never blocks) and appends whole lines to `lines`.
  // False once the pipe is closed.
  bool ReadOutput(std::vector<std::string>& lines);
  // Reads the pipe to its end after the process is gone.
  void DrainOutput(std::vector<std::string>& lines);
  void Kill();
  // Waits for the process; its wait status.
  int Wait();
  // The bytes of an unfinished last line (a line cut off by a kill).
  const std::string& PartialLine() const { return partial_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string partial_;
};

// "killed by signal 9", "exited with status 3".
std::string DescribeStatus(int status);
// The resident memory of a running process in KiB (VmRSS), or nothing.
std::optional<long> ResidentKiB(pid_t pid);
// The last `lines` lines of a text file, for failure messages.
std::string Tail(const std::filesystem::path& file, int lines);

}  // namespace tools
