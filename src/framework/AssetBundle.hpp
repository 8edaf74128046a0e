// Asset bundles: packed files of named resources, and the manifest that says
// which bundles each bundle depends on. docs/bundles.md describes the format.
//
//   std::string error;
//   auto bundle = AssetBundle::Open("StreamingAssets/Android/audio", &error);
//   if (const BundleEntry* e = bundle->Find("BGM_block", engine::ResourceKind::Sound))
//     auto bytes = bundle->Read(*e, &error);
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Resources.hpp"

namespace net::quillfen {

// One resource of a bundle.
struct BundleEntry {
  std::string name;       // resource path without extension ("Audio/BGM/BGM_block")
  std::string extension;  // as the file had it (".ogg", ".prefab.json")
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;  // CRC-32 of the bytes
};

// The kind of resource a file extension holds ("" and unknown ones: none).
std::optional<engine::ResourceKind> KindOfExtension(std::string_view extension);
// Splits a file name into its resource name and extension, taking the longest
// extension the resource store knows ("Box.prefab.json" -> "Box", ".prefab.json").
std::pair<std::string, std::string> SplitResourceFile(std::string_view fileName);

class AssetBundle {
 public:
  static constexpr char kMagic[8] = {'P', 'R', 'V', 'B', 'N', 'D', 'L', '1'};

  // Opens a bundle file and reads its index. The file stays open until the
  // bundle is freed. Nothing, and why in `error`, when the file is missing or
  // its index is damaged.
  static std::unique_ptr<AssetBundle> Open(const std::filesystem::path& file, std::string* error);

  const std::filesystem::path& File() const { return file_; }
  const std::vector<BundleEntry>& Entries() const { return entries_; }
  // The entry called `name`: its whole resource path, or else its last part
  // ("BGM_block" for "Audio/BGM/BGM_block"), regardless of letter case. With a
  // kind, only entries of that kind count. Null when there is none.
  const BundleEntry* Find(std::string_view name,
                          std::optional<engine::ResourceKind> kind = {}) const;
  // The entry whose whole resource path is `name` (regardless of case).
  const BundleEntry* FindExact(std::string_view name,
                               std::optional<engine::ResourceKind> kind = {}) const;
  // The bytes of an entry; nothing, and why, when they cannot be read or do
  // not match their checksum.
  std::optional<std::string> Read(const BundleEntry& entry, std::string* error);

 private:
  AssetBundle() = default;
  std::filesystem::path file_;
  std::ifstream in_;
  std::vector<BundleEntry> entries_;
};

// Writes a bundle holding `entries` (name, extension and bytes of each).
struct BundleInput {
  std::string name;
  std::string extension;
  std::string bytes;
};
bool WriteBundle(const std::filesystem::path& file, const std::vector<BundleInput>& entries,
                 std::string* error);

// Every bundle of a set, in order, with the bundles it depends on directly.
class AssetBundleManifest {
 public:
  // The manifest's resource name inside the main bundle.
  static constexpr std::string_view kAssetName = "AssetBundleManifest";

  struct Bundle {
    std::string name;
    std::vector<std::string> dependencies;
    template <class V>
    void Fields(V& v) {
      v("name", name);
      v("dependencies", dependencies);
    }
  };

  // Reads the manifest's JSON text; nothing, and why (with the place), when it is malformed.
  static std::optional<AssetBundleManifest> Parse(std::string_view text, std::string* error);
  std::string ToJson() const;

  void Add(std::string name, std::vector<std::string> dependencies);
  const std::vector<Bundle>& Bundles() const { return bundles_; }
  std::vector<std::string> GetAllAssetBundles() const;
  // Bundles `name` depends on directly, as listed.
  std::vector<std::string> GetDirectDependencies(std::string_view name) const;
  // Bundles `name` depends on directly or indirectly, in the manifest's order
  // (never `name` itself). Empty for a bundle the manifest does not list.
  std::vector<std::string> GetAllDependencies(std::string_view name) const;

 private:
  const Bundle* FindBundle(std::string_view name) const;
  std::vector<Bundle> bundles_;
};

// Packs a folder: every subfolder of `source` becomes one bundle named after
// it, holding the files below it under their paths relative to the subfolder
// (so "source/audio/Audio/SE/Click.wav" is the resource "Audio/SE/Click" of
// the bundle "audio"). The optional file "source/bundles.json" lists the
// dependencies: {"ui": ["audio"]}. Writes every bundle and the main bundle
// `mainName` with the manifest into `out`. Problems go to `errors` (false:
// nothing usable was written); notes such as skipped files go to `notes`.
bool PackBundles(const std::filesystem::path& source, const std::filesystem::path& out,
                 const std::string& mainName, std::vector<std::string>* errors,
                 std::vector<std::string>* notes = nullptr);

}  // namespace net::quillfen
