/*
 * Builds the headless application that a fuzz input runs in and turns failures that would
 * otherwise only be logged into an abort. Session's constructor resets the singletons, creates the
 * application, serves the tables from memory and starts watching the log; its destructor undoes
 * this in a deliberate order. Asset paths, table texts and the scratch folder are kept in function
 * statics, so they are worked out once per process and shared by its sessions.
 */
#include "FuzzSupport.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/Game.hpp"
#include "data/Constances.hpp"
#include "engine/Log.hpp"
#include "framework/SingletonBase.hpp"

namespace fuzz {

namespace {

// Once per process: a quiet log (PARVELO_FUZZ_LOG=1 shows it), fatal assertions and
// the component types templates may name.
void SetUpProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::log::SetStderr(std::getenv("PARVELO_FUZZ_LOG") != nullptr);
  engine::SetAssertHandler(
      [](std::string_view message) { Fail("engine assertion: " + std::string(message)); });
  app::RegisterComponents();
}

// A line the frame loop writes when it abandons a callback: "Image update failed: ...",
// "tween completion failed with an unknown error". Only the start of the line counts,
// since messages about the input quote the input, which may hold anything.
bool IsAbandonedCallback(std::string_view line) {
  // The first form is a name without blanks and a listed callback, the second one or two lowercase
  // words. "Image load failed: x" fits neither: "load" is not listed, and the capital letter rules
  // out the second form.
  static const std::regex pattern(
      "^(\\S+ (wake|enable|disable|start|update|destroy|pause|quit|pointer event|"
      "animation event \\S+)|[a-z]+( [a-z]+)?) failed(: | with an unknown error)");
  return std::regex_search(line.begin(), line.end(), pattern);
}

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail("cannot read " + file.string() + " (set PARVELO_ASSETS to the assets folder)");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void Fail(std::string_view what) {
  // The explicit length is needed because a string_view need not end in a null character.
  std::fprintf(stderr, "\n*** fuzz check failed: %.*s\n", static_cast<int>(what.size()),
               what.data());
  std::fflush(stderr);
  // Aborting runs no exit handlers, so the scratch folder stays behind until ScratchDir in a later
  // process removes it.
  std::abort();
}

const std::filesystem::path& AssetsDir(Assets which) {
  static const std::filesystem::path shipped = [] {
    const char* env = std::getenv("PARVELO_ASSETS");
    // An empty variable counts as unset.
    return std::filesystem::path(env && *env ? env : PARVELO_FUZZ_ASSETS);
  }();
  static const std::filesystem::path small = PARVELO_FUZZ_SMALL_ASSETS;
  return which == Assets::Shipped ? shipped : small;
}

void MemoryResources::Put(std::string path, engine::ResourceKind kind, std::string bytes,
                          std::string extension) {
  if (extension.empty()) extension = engine::ResourceStore::Extensions(kind).front();
  // The kind is part of the key, so one path can hold a resource of each kind. A second Put with
  // the same kind and path replaces the first, which is how a target swaps its input in for a
  // table.
  entries_[{static_cast<int>(kind), std::move(path)}] = {std::move(bytes), std::move(extension)};
}

std::optional<std::string> MemoryResources::Read(std::string_view path, engine::ResourceKind kind,
                                                 std::string* extension) {
  auto it = entries_.find(std::make_pair(static_cast<int>(kind), std::string(path)));
  if (it == entries_.end()) return std::nullopt;
  if (extension) *extension = it->second.extension;
  return it->second.bytes;
}

namespace {
std::vector<std::pair<std::string, std::string>> ReadTables(Assets which) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::string_view path :
       {Constances::GameItemTools_GameItemsJsonPath, Constances::ForbiddenItemsJsonPath,
        Constances::GameSettingTool_GameSettingJsonPath, Constances::UserLevelJsonPath,
        Constances::StageData, Constances::ChapterDataPath,
        Constances::BaseBlockDataTools_BaseDataJsonPath,
        Constances::CarDataTools_cardataJsonPath}) {
    out.emplace_back(std::string(path),
                     ReadWhole(AssetsDir(which) / (std::string(path) + ".json")));
  }
  return out;
}
}  // namespace

const std::vector<std::pair<std::string, std::string>>& Tables(Assets which) {
  // Both sets are read on the first call, whichever is asked for, so an unreadable file in either
  // one stops the process.
  static const auto shipped = ReadTables(Assets::Shipped);
  static const auto small = ReadTables(Assets::Small);
  return which == Assets::Shipped ? shipped : small;
}

Session::Session(Assets assets, std::filesystem::path dataDir) {
  SetUpProcess();
  // Has to come before the new application, so that no singleton carries state over from the
  // previous input.
  net::quillfen::SingletonRegistry::ResetAll();
  engine::AppConfig config;
  config.assets = AssetsDir(assets);
  config.dataDir = std::move(dataDir);
  config.seed = 1;
  auto platform = std::make_unique<engine::HeadlessPlatform>();
  // Taken before the move below hands ownership to the application; the pointer is valid only as
  // long as app_ lives.
  platform_ = platform.get();
  app_ = std::make_unique<engine::Application>(std::move(platform), config);
  memory_ = std::make_shared<MemoryResources>();
  for (auto& [path, text] : Tables(assets)) memory_->Put(path, engine::ResourceKind::Text, text);
  app_->Resources().AddProvider(memory_);
  sink_ = engine::log::AddSink([](engine::log::Level level, std::string_view line) {
    if (level == engine::log::Level::Error && IsAbandonedCallback(line))
      Fail("the frame loop abandoned a callback: " + std::string(line));
  });
}

Session::~Session() {
  // The application goes first, while the sink still listens, so a callback abandoned during
  // shutdown is caught too. The singletons are reset only after nothing in the application can use
  // them.
  app_.reset();
  engine::log::RemoveSink(sink_);
  net::quillfen::SingletonRegistry::ResetAll();
}

void Session::Frames(int n) {
  app_->Run(n);
}

const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
    // A process that crashed left its folder behind: remove those of processes gone.
    const std::string prefix = "parvelo-fuzz-";
    for (auto& entry : std::filesystem::directory_iterator(base, ec)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      char* end = nullptr;
      long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
      // Signal 0 delivers nothing and only tests for the process. ESRCH means it is gone; a
      // refusal for lack of permission means it exists, so its folder stays. The suffix must be a
      // number to its end: "parvelo-fuzz-12x" is left alone.
      if (pid > 0 && *end == '\0' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        std::filesystem::remove_all(entry.path(), ec);
    }
    auto d = base / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(d, ec);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return d;
  }();
  return dir;
}

void ClearScratch() {
  std::error_code ec;
  // Only the contents are removed; the folder itself stays for the next input.
  for (auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz
