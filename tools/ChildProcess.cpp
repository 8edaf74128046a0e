/*
 * Starts a program with its output on a pipe and its errors in a file, then lets the caller read,
 * kill and reap it. Output collects as raw bytes and leaves as whole lines, with an unfinished
 * line kept for the next read. To get everything a process wrote, wait for it first and drain the
 * pipe afterwards. The free functions at the end turn a wait status, a process's memory and a log
 * file into something to report.
 */
#include "ChildProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tools {

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::filesystem::path& stderrFile,
                         const std::vector<std::string>& env, std::string* error) {
  int fds[2];
  // Close-on-exec keeps the original descriptors out of the started program; the copies made by
  // dup2 lose the flag and stay open. A stray write end would keep the reader from ever seeing the
  // end of the pipe.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  int errFd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errFd < 0) {
    if (error) *error = "cannot write " + stderrFile.string() + ": " + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  // Everything the child needs is prepared before the fork.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (auto& e : env) envText.push_back(e);
  std::vector<char*> envp;
  // These pointers lead into the strings of `envText`, so they are taken only once it has stopped
  // growing; a later push could move the strings.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    if (error) *error = std::string("cannot fork: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(errFd);
    return false;
  }
  if (pid_ == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. Standard error is the file by now, so the message lands
    // there.
    const char* msg = "cannot start the game\n";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, msg, std::strlen(msg));
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(errFd);
  out_ = fds[0];
  ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
  partial_.clear();
  return true;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    Kill();
    Wait();
  }
  if (out_ >= 0) ::close(out_);
}

bool ChildProcess::ReadOutput(std::vector<std::string>& lines) {
  if (out_ < 0) return false;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n > 0) {
      partial_.append(buffer, static_cast<std::size_t>(n));
      std::size_t nl;
      // "ab\ncd" yields the line "ab" and leaves "cd" until its line break arrives.
      while ((nl = partial_.find('\n')) != std::string::npos) {
        lines.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
      }
      continue;
    }
    if (n == 0) {
      ::close(out_);
      out_ = -1;
      return false;
    }
    if (errno == EINTR) continue;
    return true;  // EAGAIN: nothing more for now
  }
}

// Call this after Wait(): while a writer lives, an empty pipe returns true and the loop would
// spin.
void ChildProcess::DrainOutput(std::vector<std::string>& lines) {
  while (ReadOutput(lines)) {
    // The writer is gone, so the pipe ends soon; the read above never blocks.
  }
}

void ChildProcess::Kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int ChildProcess::Wait() {
  int status = 0;
  while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Forgetting the id keeps a later Kill() from hitting an unrelated process that was given the
  // same number.
  pid_ = -1;
  return status;
}

std::string DescribeStatus(int status) {
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           ::strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "ended with wait status " + std::to_string(status);
}

std::optional<long> ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return std::nullopt;
}

std::string Tail(const std::filesystem::path& file, int count) {
  std::ifstream in(file, std::ios::binary);
  std::deque<std::string> last;
  for (std::string line; std::getline(in, line);) {
    last.push_back(line);
    if (static_cast<int>(last.size()) > count) last.pop_front();
  }
  std::string out;
  for (auto& l : last) out += "    " + l + "\n";
  return out;
}

}  // namespace tools
