// Asset bundle files: the fuzz input is one bundle file. The file reader opens it and
// reads every entry (and, in a main bundle, the manifest); then the loader the sound
// player uses takes it as both the main bundle and a bundle of its own, and loads
// its resources as the game would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.hpp"
#include "engine/Json.hpp"
#include "framework/AssetBundle.hpp"
#include "framework/AssetBundleTools.hpp"

namespace {

using net::quillfen::AssetBundle;
using net::quillfen::AssetBundleManifest;
using net::quillfen::AssetBundleTools;

// Bounds the work per input. ReadFile and LoadThroughTools count separately, and each stops on
// reaching the 33rd entry.
constexpr std::size_t kMaxEntries = 32;

// A refused manifest must come with a reason. An accepted one is compared as written twice, not
// with the input, whose layout may differ from what ToJson writes.
void CheckManifest(const std::string& text) {
  std::string error;
  auto manifest = AssetBundleManifest::Parse(text, &error);
  if (!manifest) {
    if (error.empty()) fuzz::Fail("a manifest refused without a reason");
    return;
  }
  for (auto& b : manifest->Bundles()) {
    for (auto& dep : manifest->GetAllDependencies(b.name))
      if (engine::json::EqualsIgnoreCase(dep, b.name))
        fuzz::Fail("a bundle is among its own dependencies: " + b.name);
  }
  // Read, write, read again: the two writes are equal.
  const std::string first = manifest->ToJson();
  auto again = AssetBundleManifest::Parse(first, &error);
  if (!again) fuzz::Fail("a written manifest does not read back: " + error + "\n" + first);
  if (again->ToJson() != first) fuzz::Fail("write, read, write changed the manifest");
}

// Checks the reader on its own, without a session: each refusal needs a reason, and each entry
// visited must be found again by its exact name.
void ReadFile(const std::filesystem::path& file) {
  std::string error;
  auto bundle = AssetBundle::Open(file, &error);
  if (!bundle) {
    if (error.empty()) fuzz::Fail("a bundle refused without a reason");
    return;
  }
  std::size_t n = 0;
  for (auto& entry : bundle->Entries()) {
    if (++n > kMaxEntries) break;
    std::string why;
    auto bytes = bundle->Read(entry, &why);
    // The size stated in the index must match the bytes delivered.
    if (bytes && bytes->size() != entry.size) fuzz::Fail("an entry read with another size");
    if (!bytes && why.empty()) fuzz::Fail("an entry refused without a reason");
    if (!bundle->FindExact(entry.name)) fuzz::Fail("FindExact misses an entry of the index");
    (void)bundle->Find(entry.name, net::quillfen::KindOfExtension(entry.extension));
    if (bytes && entry.name == AssetBundleManifest::kAssetName) CheckManifest(*bytes);
  }
}

// The bundle only supplies entry names to ask for and may be null when the file did not open;
// LoadAB is still tried then, and a refusal ends the test quietly.
void LoadThroughTools(const std::filesystem::path& dir, const AssetBundle* bundle) {
  fuzz::Session session(fuzz::Assets::Small);
  auto& tools = AssetBundleTools::Instance();
  const std::string path = dir.string() + "/";
  if (!tools.LoadAB(path, "b")) return;
  int called = 0;
  std::size_t n = 0;
  if (bundle) {
    for (auto& entry : bundle->Entries()) {
      if (++n > kMaxEntries) break;
      (void)tools.LoadAssetBundle(path, "b", entry.name);
      (void)tools.LoadAssetBundleText(path, "b", entry.name);
    }
    if (!bundle->Entries().empty())
      tools.LoadAssetBundleAsync(path, "b", bundle->Entries().front().name,
                                 [&called](net::quillfen::BundleAsset) { ++called; });
  }
  // Gives the asynchronous load frames in which to call back; the check below demands exactly one
  // call, so both a lost and a repeated callback fail.
  session.Frames(2);
  if (bundle && !bundle->Entries().empty() && called != 1)
    fuzz::Fail("an asynchronous bundle load did not call back exactly once");
  // Asks for a name after the unload, so the loader is also exercised once its bundle has been let
  // go.
  tools.UnloadAssetBundle("b");
  (void)tools.LoadAssetBundleText(path, "b", "missing");
  tools.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ClearScratch();
  const auto dir = fuzz::ScratchDir() / "bundles";
  std::filesystem::create_directories(dir);
  // The same bytes go under both names, so one input plays both roles.
  for (const char* name : {"Android", "b"})
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ReadFile(dir / "b");
  std::string ignored;
  // Opened again because ReadFile keeps its bundle to itself. The error is ignored here, since
  // ReadFile has already checked that a refusal gives one.
  auto bundle = AssetBundle::Open(dir / "b", &ignored);
  LoadThroughTools(dir, bundle.get());
  return 0;
}
