// What the fuzz targets share: a fresh headless application for every input,
// resources served from memory ahead of the asset folder, the shipped tables, and
// the checks that turn a quiet misbehaviour into a reported crash.
//
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//     fuzz::Session session;
//     session.Memory().Put("Json/Stage/StageData", engine::ResourceKind::Text, fuzz::Bytes(data,
//     size)); StageTools::Instance(); return 0;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HeadlessPlatform.hpp"
#include "engine/Application.hpp"
#include "engine/Resources.hpp"

namespace fuzz {

// The fuzz input as text.
inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Reports a broken promise of the code under test and stops the process, so that the
// fuzzer keeps the input that did it.
[[noreturn]] void Fail(std::string_view what);

// The resource roots a session can run on.
enum class Assets {
  Shipped,  // the game's assets folder ($PARVELO_ASSETS overrides it)
  Small,    // the small, consistent table set of the data tests: cheap to load and check
};
const std::filesystem::path& AssetsDir(Assets which);

// Resources held in memory. Asked before the asset folder: what it holds hides the
// file of the same path and kind.
class MemoryResources final : public engine::ResourceProvider {
 public:
  // `extension` is the one the file would have (".json", ".prefab.json").
  void Put(std::string path, engine::ResourceKind kind, std::string bytes,
           std::string extension = {});
  std::optional<std::string> Read(std::string_view path, engine::ResourceKind kind,
                                  std::string* extension) override;

 private:
  struct Entry {
    std::string bytes;
    std::string extension;
  };
  std::map<std::pair<int, std::string>, Entry, std::less<>> entries_;
};

// One input's world: every singleton forgotten, a new headless application on the
// chosen assets (with `dataDir` as its data directory; none by default) and the
// in-memory resources installed. The tables of those assets are served from memory,
// read once per process. While the session lives, a callback that the frame loop had
// to abandon (an escaped exception) is a failure, as is any failed engine assertion.
class Session {
 public:
  explicit Session(Assets assets = Assets::Shipped, std::filesystem::path dataDir = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  engine::Application& App() { return *app_; }
  engine::HeadlessPlatform& Platform() { return *platform_; }
  MemoryResources& Memory() { return *memory_; }
  // Runs frames of 1/60 s (the headless clock).
  void Frames(int n);

 private:
  engine::HeadlessPlatform* platform_ = nullptr;
  std::shared_ptr<MemoryResources> memory_;
  std::unique_ptr<engine::Application> app_;
  int sink_ = -1;
};

// The eight table resources with their text, by resource path.
const std::vector<std::pair<std::string, std::string>>& Tables(Assets which);

// A folder of its own for this process (under /dev/shm when there is one), emptied on
// request and removed at exit.
const std::filesystem::path& ScratchDir();
void ClearScratch();

}  // namespace fuzz
