// A start whose pictures and text come from the caches loads neither the picture
// nor the font library: the real game binary, started twice with one cache folder,
// as the dynamic loader reports it.
#if PARVELO_HAVE_SDL && !defined(PARVELO_HAVE_WEB)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/HeadlessApp.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the game for one frame in an offscreen window with `cache` as the user's cache
// folder and `libraryPath` as the loader's search path; what the loader told of the
// libraries it loaded, and the exit status.
std::string LoadedLibraries(const fs::path& work, const fs::path& cache, int* status,
                            const std::string& libraryPath = "") {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (!entry.starts_with("XDG_CACHE_HOME=") && !entry.starts_with("LD_DEBUG") &&
        !entry.starts_with("LD_LIBRARY_PATH=") && !entry.starts_with("SDL_VIDEODRIVER=") &&
        !entry.starts_with("SDL_AUDIODRIVER="))
      env.push_back(entry);
  }
  for (std::string entry :
       {"XDG_CACHE_HOME=" + cache.string(), std::string("LD_DEBUG=files"),
        "LD_DEBUG_OUTPUT=" + (work / "loader").string(), std::string("SDL_VIDEODRIVER=offscreen"),
        std::string("SDL_AUDIODRIVER=dummy")})
    env.push_back(entry);
  if (!libraryPath.empty()) env.push_back("LD_LIBRARY_PATH=" + libraryPath);
  std::vector<std::string> args = {PARVELO_GAME_BINARY, "--frames", "1", "--data-dir",
                                   (work / "data").string()};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  *status = -1;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  posix_spawn_file_actions_destroy(&files);
  // The loader writes its report to LD_DEBUG_OUTPUT.<pid>.
  std::ifstream in(work / ("loader." + std::to_string(pid)));
  std::stringstream report;
  report << in.rdbuf();
  return report.str();
}

TEST(StartLibraries, AStartFromTheCachesLoadsNeitherThePictureNorTheFontLibrary) {
  testing_support::TempDir work;
  const fs::path cache = work.Path() / "cache";
  int status = -1;
  // The first start draws every picture and line of text itself.
  const std::string first = LoadedLibraries(work.Path(), cache, &status);
  ASSERT_EQ(status, 0);
  ASSERT_FALSE(first.empty()) << "the loader reported nothing";
  EXPECT_NE(first.find("file=libSDL2_image"), std::string::npos);
  EXPECT_NE(first.find("file=libSDL2_ttf"), std::string::npos);
  // The next one finds them all in the caches.
  const std::string next = LoadedLibraries(work.Path(), cache, &status);
  ASSERT_EQ(status, 0);
  ASSERT_FALSE(next.empty()) << "the loader reported nothing";
  EXPECT_EQ(next.find("file=libSDL2_image"), std::string::npos);
  EXPECT_EQ(next.find("file=libSDL2_ttf"), std::string::npos);
  EXPECT_EQ(next.find("file=libfreetype"), std::string::npos);
  // Where the loader looks decides which libraries it would load: a start that
  // looks elsewhere draws anew, with the libraries found there.
  const std::string elsewhere =
      LoadedLibraries(work.Path(), cache, &status, (work.Path() / "lib").string());
  ASSERT_EQ(status, 0);
  EXPECT_NE(elsewhere.find("file=libSDL2_image"), std::string::npos);
  EXPECT_NE(elsewhere.find("file=libSDL2_ttf"), std::string::npos);
}

}  // namespace

#endif
