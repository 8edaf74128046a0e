// Loading resources from asset bundles (packed files under the streaming-assets
// directory, see docs/bundles.md).
//
//   auto& ab = AssetBundleTools::Instance();
//   auto clip = ab.LoadAssetBundle<engine::SoundClip>(ab.GetABPath(), "audio", "BGM_block");
//   ab.LoadAssetBundleAsync<engine::Node>(ab.GetABPath(), "ui", "Prefab/UI/Badge",
//                                         [](engine::Node* copy) { ... });
//
// Before a resource is taken from a bundle, that bundle and every bundle it
// depends on (as the manifest in the main bundle says) are opened and kept
// open by name. While a bundle is open its resources also load by their plain
// resource paths through the engine's store, ahead of the resource folder: a
// template in one bundle finds the sprites and templates it names in the
// bundles it depends on.
//
// A bundle file that is missing or damaged is reported to the error log with
// its file, and the load gives nothing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Node.hpp"
#include "engine/Resources.hpp"
#include "framework/AssetBundle.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

// What an untyped load gives: the resource, and a new live copy when it is a template.
struct BundleAsset {
  std::shared_ptr<engine::Resource> resource;  // null: nothing
  engine::Node* instance = nullptr;
};

// A typed load gives a live copy for engine::Node (templates), the resource otherwise.
template <class T>
using BundleResult =
    std::conditional_t<std::is_same_v<T, engine::Node>, engine::Node*, std::shared_ptr<T>>;

class BundleResourceProvider;

class AssetBundleTools : public SingletonBase<AssetBundleTools> {
 public:
  // The main bundle and its manifest; empty until the first load and after Clear.
  std::unique_ptr<AssetBundle> mainAssetBundle;
  std::optional<AssetBundleManifest> mainManifest;
  // The open bundles by name (never the main bundle).
  std::map<std::string, std::unique_ptr<AssetBundle>, std::less<>> assetBundleMap;
  // File name of the main bundle.
  std::string mainPackageName = "Android";

  ~AssetBundleTools() override;

  // The streaming-assets directory followed by "/Android/".
  std::string GetABPath() const;
  // Opens the main bundle (first time only), every bundle `abName` depends on
  // and `abName` itself, from the files abPath + name. False when one of them
  // could not be opened (reported); what was opened stays open.
  bool LoadAB(std::string_view abPath, std::string_view abName);

  // The resource `resName` (whole path or last part) of kind T from bundle `abName`.
  template <class T>
  BundleResult<T> LoadAssetBundle(std::string_view abPath, std::string_view abName,
                                  std::string_view resName) {
    BundleAsset a = LoadAssetBundle(abPath, abName, resName, KindOf<T>());
    if constexpr (std::is_same_v<T, engine::Node>)
      return a.instance;
    else
      return std::dynamic_pointer_cast<T>(a.resource);
  }
  // Untyped: the kind the resource has in the bundle, or the kind given.
  BundleAsset LoadAssetBundle(std::string_view abPath, std::string_view abName,
                              std::string_view resName);
  BundleAsset LoadAssetBundle(std::string_view abPath, std::string_view abName,
                              std::string_view resName, engine::ResourceKind kind);
  // The text of the text resource, or "" when there is none.
  std::string LoadAssetBundleText(std::string_view abPath, std::string_view abName,
                                  std::string_view resName);

  // Opens the bundles at once, then loads the resource in the background and
  // calls `callback` exactly once, in a later frame (with nothing when the
  // resource or a bundle is missing).
  template <class T>
  void LoadAssetBundleAsync(std::string_view abPath, std::string_view abName,
                            std::string_view resName,
                            std::function<void(BundleResult<T>)> callback) {
    StartAsync(
        abPath, abName, resName, KindOf<T>(),
        [cb = std::move(callback)](BundleAsset a) {
          if constexpr (std::is_same_v<T, engine::Node>)
            cb(a.instance);
          else
            cb(std::dynamic_pointer_cast<T>(a.resource));
        },
        static_cast<bool>(callback));
  }
  void LoadAssetBundleAsync(std::string_view abPath, std::string_view abName,
                            std::string_view resName, std::function<void(BundleAsset)> callback);
  void LoadAssetBundleAsync(std::string_view abPath, std::string_view abName,
                            std::string_view resName, engine::ResourceKind kind,
                            std::function<void(BundleAsset)> callback);

  // Closes an open bundle and drops every resource loaded from it from the
  // engine's cache (copies already handed out stay as they are). Its
  // dependencies stay open. Nothing happens for a bundle that is not open.
  void UnloadAssetBundle(std::string_view abName);
  // Closes every bundle and forgets the main bundle and the manifest.
  void Clear();

  // Every bundle file opened so far, in order (the main bundle's too).
  const std::vector<std::string>& OpenedFiles() const { return openedFiles_; }
  // The path under which the engine's store knows a resource of a bundle.
  static std::string QualifiedPath(std::string_view abName, std::string_view resName);
  static constexpr std::string_view kQualifiedPrefix = "bundle:";

 protected:
  void Init() override;

 private:
  friend class SingletonBase<AssetBundleTools>;
  friend class BundleResourceProvider;
  AssetBundleTools() = default;

  template <class T>
  static constexpr engine::ResourceKind KindOf() {
    if constexpr (std::is_same_v<T, engine::Node>)
      return engine::ResourceKind::Template;
    else
      return T::kKind;
  }
  std::unique_ptr<AssetBundle> OpenBundle(const std::string& file);
  // The entry to load and the path to load it under; nothing when there is none.
  std::optional<std::pair<std::string, engine::ResourceKind>> Locate(
      std::string_view abName, std::string_view resName, std::optional<engine::ResourceKind> kind);
  BundleAsset Load(std::string_view abPath, std::string_view abName, std::string_view resName,
                   std::optional<engine::ResourceKind> kind);
  void StartAsync(std::string_view abPath, std::string_view abName, std::string_view resName,
                  std::optional<engine::ResourceKind> kind,
                  std::function<void(BundleAsset)> callback, bool given);

  std::shared_ptr<BundleResourceProvider> provider_;
  std::vector<std::string> openedFiles_;
  std::map<std::string, std::set<std::string>, std::less<>>
      loadedPaths_;  // bundle -> paths loaded from it
};

}  // namespace net::quillfen
