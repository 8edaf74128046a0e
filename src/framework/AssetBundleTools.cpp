/*
 * Opens packed bundles on demand and turns their entries into engine resources. A load first opens
 * the main bundle, the requested bundle's dependencies and the bundle itself, then builds a
 * qualified path and passes it to the engine's store. The store comes back for the bytes through
 * the provider registered at start-up, which searches the same map of open bundles. Synchronous
 * and background loads share these steps and differ in how the result is delivered. Paths handed
 * to the store are remembered per bundle, so that unloading can drop them from its cache.
 */
#include "framework/AssetBundleTools.hpp"

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Routine.hpp"
#include "framework/MonoTools.hpp"

namespace net::quillfen {

// Serves the resources of the open bundles to the engine's store: the
// qualified path "bundle:<bundle>/<resource>" from that bundle only, a plain
// resource path from whichever open bundle holds it.
class BundleResourceProvider final : public engine::ResourceProvider {
 public:
  // The owner is held by raw pointer, so it must call Detach before it dies.
  explicit BundleResourceProvider(AssetBundleTools* owner) : owner_(owner) {}
  void Detach() { owner_ = nullptr; }

  std::optional<std::string> Read(std::string_view path, engine::ResourceKind kind,
                                  std::string* extension) override {
    // Once detached, or with no bundle open, every request is declined.
    if (!owner_ || owner_->assetBundleMap.empty()) return std::nullopt;
    auto& map = owner_->assetBundleMap;
    if (path.starts_with(AssetBundleTools::kQualifiedPrefix)) {
      std::string_view rest = path.substr(AssetBundleTools::kQualifiedPrefix.size());
      // The first slash ends the bundle name: "bundle:audio/Audio/SE/Click" gives bundle "audio"
      // and resource "Audio/SE/Click". A bundle name must therefore hold no slash itself.
      auto slash = rest.find('/');
      if (slash == std::string_view::npos) return std::nullopt;
      auto it = map.find(rest.substr(0, slash));
      if (it == map.end()) return std::nullopt;
      return ReadEntry(*it->second, rest.substr(slash + 1), kind, extension);
    }
    // The map is sorted by name, so when two open bundles hold the same path, the one whose name
    // sorts first wins. An entry that cannot be read is logged and the search goes on to the next
    // bundle.
    for (auto& [name, bundle] : map)
      if (auto bytes = ReadEntry(*bundle, path, kind, extension)) return bytes;
    return std::nullopt;
  }

 private:
  static std::optional<std::string> ReadEntry(AssetBundle& bundle, std::string_view name,
                                              engine::ResourceKind kind, std::string* extension) {
    // Only a whole path matches here. Find would also accept a last part, and a plain "Click"
    // could then be answered with "Audio/SE/Click".
    const BundleEntry* entry = bundle.FindExact(name, kind);
    if (!entry) return std::nullopt;
    std::string error;
    auto bytes = bundle.Read(*entry, &error);
    if (!bytes) {
      engine::log::Error("asset bundle: " + error);
      return std::nullopt;
    }
    if (extension) *extension = entry->extension;
    return bytes;
  }

  AssetBundleTools* owner_;
};

void AssetBundleTools::Init() {
  provider_ = std::make_shared<BundleResourceProvider>(this);
  engine::Resources().AddProvider(provider_);
}

AssetBundleTools::~AssetBundleTools() {
  // A store that still shares the provider then gets nothing from it, instead of following a
  // pointer to a destroyed owner.
  if (provider_) provider_->Detach();
}

// The trailing slash matters: LoadAB appends the bundle's name to this path without adding a
// separator.
std::string AssetBundleTools::GetABPath() const {
  return engine::Application::Current().StreamingAssetsDir().generic_string() + "/Android/";
}

// The provider's Read takes this form apart again, so the two must change together.
std::string AssetBundleTools::QualifiedPath(std::string_view abName, std::string_view resName) {
  return std::string(kQualifiedPrefix) + std::string(abName) + "/" + std::string(resName);
}

std::unique_ptr<AssetBundle> AssetBundleTools::OpenBundle(const std::string& file) {
  // Recorded before the attempt, so files that fail to open are listed too.
  openedFiles_.push_back(file);
  std::string error;
  auto bundle = AssetBundle::Open(file, &error);
  if (!bundle) {
    engine::log::Error("asset bundle: " + error);
    return nullptr;
  }
  // From now on the bundle's copy of a resource wins over one cached from the folder.
  for (const auto& e : bundle->Entries()) engine::Resources().Forget(e.name);
  return bundle;
}

bool AssetBundleTools::LoadAB(std::string_view abPath, std::string_view abName) {
  // The name becomes part of a file path, so it is checked before any file is touched.
  std::string why = engine::ResourceStore::CheckPath(abName);
  if (!why.empty()) {
    engine::log::Error("asset bundle \"" + std::string(abName) + "\": refused (" + why + ")");
    return false;
  }
  // The manifest is read once: later calls keep using it even when they pass another `abPath`,
  // until Clear.
  if (!mainAssetBundle) {
    auto main = OpenBundle(std::string(abPath) + mainPackageName);
    if (!main) return false;
    std::string where =
        main->File().generic_string() + " > " + std::string(AssetBundleManifest::kAssetName);
    const BundleEntry* entry =
        main->FindExact(AssetBundleManifest::kAssetName, engine::ResourceKind::Text);
    // This text stands when the entry is absent; a failed Read or Parse replaces it with its own
    // reason.
    std::string error = where + ": the main bundle holds no manifest";
    if (entry) {
      if (auto text = main->Read(*entry, &error)) {
        if (auto manifest = AssetBundleManifest::Parse(*text, &error))
          mainManifest = std::move(*manifest);
        else
          error = where + ": " + error;
      }
    }
    if (!mainManifest) {
      engine::log::Error("asset bundle: " + error);
      return false;
    }
    // Stored only after the manifest has parsed. A failed attempt thus leaves it null and the next
    // call tries again, while a set main bundle means the manifest used below is there.
    mainAssetBundle = std::move(main);
  }
  // With {"ui": ["audio"]}, loading "ui" opens "audio" first. A bundle the manifest does not list
  // has no dependencies here and is still opened below.
  for (const auto& dep : mainManifest->GetAllDependencies(abName)) {
    if (assetBundleMap.count(dep)) continue;
    auto bundle = OpenBundle(std::string(abPath) + dep);
    if (!bundle) return false;
    assetBundleMap.emplace(dep, std::move(bundle));
  }
  if (!assetBundleMap.count(abName)) {
    auto bundle = OpenBundle(std::string(abPath) + std::string(abName));
    if (!bundle) return false;
    assetBundleMap.emplace(std::string(abName), std::move(bundle));
  }
  return true;
}

std::optional<std::pair<std::string, engine::ResourceKind>> AssetBundleTools::Locate(
    std::string_view abName, std::string_view resName, std::optional<engine::ResourceKind> kind) {
  auto it = assetBundleMap.find(abName);
  if (it == assetBundleMap.end()) return std::nullopt;
  const BundleEntry* entry = it->second->Find(resName, kind);
  if (!entry) return std::nullopt;
  // A kind given by the caller wins; otherwise the extension decides, and an unknown extension
  // gives nothing.
  auto entryKind = kind ? kind : KindOfExtension(entry->extension);
  if (!entryKind) return std::nullopt;
  // Uses the entry's full name, not `resName`: "BGM_block" in "audio" becomes
  // "bundle:audio/Audio/BGM/BGM_block", which the provider's exact search can match.
  std::string path = QualifiedPath(abName, entry->name);
  loadedPaths_[std::string(abName)].insert(path);
  return std::make_pair(std::move(path), *entryKind);
}

BundleAsset AssetBundleTools::Load(std::string_view abPath, std::string_view abName,
                                   std::string_view resName,
                                   std::optional<engine::ResourceKind> kind) {
  BundleAsset out;
  if (!LoadAB(abPath, abName)) return out;
  auto located = Locate(abName, resName, kind);
  if (!located) return out;
  out.resource = engine::Resources().Load(located->first, located->second);
  // The cast gives null for a missing resource as well as for one that is not a template, so
  // neither gets an instance.
  if (auto* tmpl = dynamic_cast<engine::Template*>(out.resource.get()))
    out.instance = engine::Resources().Instantiate(*tmpl);
  return out;
}

BundleAsset AssetBundleTools::LoadAssetBundle(std::string_view abPath, std::string_view abName,
                                              std::string_view resName) {
  return Load(abPath, abName, resName, std::nullopt);
}

BundleAsset AssetBundleTools::LoadAssetBundle(std::string_view abPath, std::string_view abName,
                                              std::string_view resName, engine::ResourceKind kind) {
  return Load(abPath, abName, resName, kind);
}

std::string AssetBundleTools::LoadAssetBundleText(std::string_view abPath, std::string_view abName,
                                                  std::string_view resName) {
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(
      Load(abPath, abName, resName, engine::ResourceKind::Text).resource);
  // A missing resource and an empty text both come back as "".
  return text ? text->Text() : std::string();
}

namespace {
// Parameters are taken by value: they live in the routine's frame.
engine::Routine AwaitBundleLoad(std::shared_ptr<engine::AsyncLoad> load,
                                std::function<void(BundleAsset)> callback) {
  if (load) {
    // A named awaitable with a trivial capture (GCC 12 mishandles a non-trivial
    // temporary inside a co_await expression).
    engine::WaitUntil loaded{[raw = load.get()] { return raw->IsDone(); }};
    // The raw pointer in the condition stays valid because `load` lives in this routine's frame
    // until the end.
    co_await std::move(loaded);
  } else {
    // With nothing to wait for, one frame still passes, so a failed load also reports back later
    // and not from inside the caller's own call.
    co_await engine::NextFrame{};
  }
  BundleAsset out;
  if (load) out.resource = load->Result();
  if (auto* tmpl = dynamic_cast<engine::Template*>(out.resource.get()))
    out.instance = engine::Resources().Instantiate(*tmpl);
  callback(std::move(out));
}
}  // namespace

void AssetBundleTools::StartAsync(std::string_view abPath, std::string_view abName,
                                  std::string_view resName,
                                  std::optional<engine::ResourceKind> kind,
                                  std::function<void(BundleAsset)> callback, bool given) {
  // `callback` alone cannot tell: the typed overload wraps the caller's function in a lambda,
  // which counts as set even around an empty function.
  ENGINE_ASSERT(given && callback, "LoadAssetBundleAsync needs a callback");
  std::shared_ptr<engine::AsyncLoad> load;
  // Bundles are opened here, synchronously. On failure `load` stays null and the routine still
  // starts, so the callback receives an empty result.
  if (LoadAB(abPath, abName))
    if (auto located = Locate(abName, resName, kind))
      load = engine::Resources().LoadAsync(located->first, located->second);
  MonoTools::Instance().StartCoroutine(AwaitBundleLoad(std::move(load), std::move(callback)));
}

void AssetBundleTools::LoadAssetBundleAsync(std::string_view abPath, std::string_view abName,
                                            std::string_view resName,
                                            std::function<void(BundleAsset)> callback) {
  // Taken before the move below, after which `callback` no longer tells whether it was set.
  bool given = static_cast<bool>(callback);
  StartAsync(abPath, abName, resName, std::nullopt, std::move(callback), given);
}

void AssetBundleTools::LoadAssetBundleAsync(std::string_view abPath, std::string_view abName,
                                            std::string_view resName, engine::ResourceKind kind,
                                            std::function<void(BundleAsset)> callback) {
  bool given = static_cast<bool>(callback);
  StartAsync(abPath, abName, resName, kind, std::move(callback), given);
}

// `abName` is used again after the map entry is erased, so it must not be a view of that entry's
// key.
void AssetBundleTools::UnloadAssetBundle(std::string_view abName) {
  auto it = assetBundleMap.find(abName);
  if (it == assetBundleMap.end()) return;
  // Moved out of the map to outlive the erase: its entries are still needed for the last loop, and
  // its file closes when this function returns.
  std::unique_ptr<AssetBundle> bundle = std::move(it->second);
  assetBundleMap.erase(it);
  auto& store = engine::Resources();
  if (auto loaded = loadedPaths_.find(abName); loaded != loadedPaths_.end()) {
    for (const auto& path : loaded->second) store.Forget(path);
    loadedPaths_.erase(loaded);
  }
  // Resources loaded by their plain paths: the folder's copy (if any) comes back.
  for (const auto& e : bundle->Entries()) store.Forget(e.name);
}

// Each name is copied because unloading erases the key it came from. With the main bundle and
// manifest reset together, the next load reads both afresh.
void AssetBundleTools::Clear() {
  while (!assetBundleMap.empty()) UnloadAssetBundle(std::string(assetBundleMap.begin()->first));
  mainAssetBundle.reset();
  mainManifest.reset();
}

}  // namespace net::quillfen
