// The resource store: resource paths without extension under one root folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.hpp"
#include "engine/Node.hpp"

namespace engine {

enum class ResourceKind { Text, Template, Sprite, Sound, Material, Animation };
const char* KindName(ResourceKind kind);

// Why a picture (".png", ".svg") or sound (".ogg", ".wav") file cannot be used, from its
// bytes (the first 64 KB are enough); "" when it can.
std::string MediaProblem(const std::string& bytes, const std::string& extension);

class Resource {
 public:
  virtual ~Resource() = default;
  const std::string& Path() const { return path_; }
  const std::filesystem::path& File() const { return file_; }

 private:
  friend class ResourceStore;
  std::string path_;
  std::filesystem::path file_;
};

class TextAsset final : public Resource {
 public:
  static constexpr ResourceKind kKind = ResourceKind::Text;
  explicit TextAsset(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A picture; the renderer draws it at its own pixel size unless stretched.
class Sprite final : public Resource {
 public:
  static constexpr ResourceKind kKind = ResourceKind::Sprite;
  // Pixel pictures longer than this on a side are refused before they are decoded: the
  // screen is smaller, and decoding one would take gigabytes.
  static constexpr int kMaxPixelSide = 4096;
  Sprite(int width, int height, bool vector) : width_(width), height_(height), vector_(vector) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsVector() const { return vector_; }
  // ContentHash (engine/backend/RasterCache.hpp) of the file it was read from; 0 when not known.
  std::uint64_t Content() const { return content_; }
  void SetContent(std::uint64_t hash) { content_ = hash; }

 private:
  int width_, height_;
  bool vector_;
  std::uint64_t content_ = 0;
};

class SoundClip final : public Resource {
 public:
  static constexpr ResourceKind kKind = ResourceKind::Sound;
  explicit SoundClip(double seconds, std::shared_ptr<const std::string> bytes = nullptr)
      : seconds_(seconds), bytes_(std::move(bytes)) {}
  double Seconds() const { return seconds_; }
  // The encoded file (WAV or Ogg Vorbis) as it was read; null for a clip made
  // without one. Audio devices decode it.
  const std::shared_ptr<const std::string>& Bytes() const { return bytes_; }

 private:
  double seconds_;
  std::shared_ptr<const std::string> bytes_;
};

// A drawing effect with named vector and float properties; engine/Material.hpp
// says what each effect draws and how a backend reads it.
class Material final : public Resource {
 public:
  static constexpr ResourceKind kKind = ResourceKind::Material;
  std::string shader;
  std::map<std::string, float> floats;
  std::map<std::string, std::vector<float>> vectors;
  // Input of the effect -> the property that feeds it ("centre" -> "_At").
  std::map<std::string, std::string> inputs;
};

// A parsed template: the node tree it describes, ready to be copied.
class Template final : public Resource {
 public:
  static constexpr ResourceKind kKind = ResourceKind::Template;
  explicit Template(json::Value tree) : tree_(std::move(tree)) {}
  const json::Value& Tree() const { return tree_; }

 private:
  json::Value tree_;
};

// Key-framed clips are parsed by the animation system from their JSON text.
class AnimationData final : public Resource {
 public:
  static constexpr ResourceKind kKind = ResourceKind::Animation;
  explicit AnimationData(json::Value v) : value_(std::move(v)) {}
  const json::Value& Value() const { return value_; }

 private:
  json::Value value_;
};

// A load that completes in a later frame, on the main thread.
class AsyncLoad {
 public:
  bool IsDone() const { return done_; }
  const std::shared_ptr<Resource>& Result() const { return result_; }

 private:
  friend class ResourceStore;
  std::string path;
  ResourceKind kind = ResourceKind::Text;
  std::int64_t requestedFrame = 0;
  bool done_ = false;
  std::shared_ptr<Resource> result_;
};

// Other places resources can come from (asset bundles). A provider is asked
// before the folder; it returns the bytes of the resource, or nothing.
class ResourceProvider {
 public:
  virtual ~ResourceProvider() = default;
  virtual std::optional<std::string> Read(std::string_view path, ResourceKind kind,
                                          std::string* extension) = 0;
};

class ResourceStore {
 public:
  explicit ResourceStore(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }

  // Empty when the path may be used; otherwise why not (absolute, climbs out, ...).
  static std::string CheckPath(std::string_view path);
  // The file holding the resource, or nothing. Letter case of folders and files
  // need not match exactly when the exact spelling does not exist.
  std::optional<std::filesystem::path> Locate(std::string_view path, ResourceKind kind) const;
  // Extensions tried for a kind, in order.
  static const std::vector<std::string>& Extensions(ResourceKind kind);

  // Cached, shared resources; nothing (and no message) when missing. Malformed
  // data is logged with the file and the place, and also gives nothing.
  std::shared_ptr<Resource> Load(std::string_view path, ResourceKind kind);
  template <class T>
  std::shared_ptr<T> Load(std::string_view path) {
    return std::dynamic_pointer_cast<T>(Load(path, T::kKind));
  }

  // Builds a new live copy of a template under `parent` (null: top level of
  // the current scene). Nothing when missing or malformed.
  Node* Instantiate(std::string_view path, Node* parent = nullptr);
  Node* Instantiate(const Template& tmpl, Node* parent = nullptr);
  // Builds the copy without attaching it (no life-cycle calls yet).
  std::shared_ptr<Node> BuildDetached(const Template& tmpl, std::vector<json::Issue>* issues);

  // Starts a load that completes at the earliest in the next frame.
  std::shared_ptr<AsyncLoad> LoadAsync(std::string_view path, ResourceKind kind);
  // Completes requests made before `frame` (frame loop).
  void CompleteAsync(std::int64_t frame);
  std::size_t PendingAsync() const { return pending_.size(); }

  void AddProvider(std::shared_ptr<ResourceProvider> provider);
  void ClearCache() { cache_.clear(); }
  // Drops the cached resources of one path (every kind), so that the next load
  // reads it again; returns how many were dropped.
  std::size_t Forget(std::string_view path);
  std::size_t LoadCount() const { return loads_; }

  // Reads a whole file of the resource root (text), without caching.
  std::optional<std::string> ReadText(std::string_view path, ResourceKind kind,
                                      std::filesystem::path* file = nullptr);

 private:
  std::shared_ptr<Resource> LoadUncached(std::string_view path, ResourceKind kind);

  std::filesystem::path root_;
  std::map<std::pair<int, std::string>, std::shared_ptr<Resource>> cache_;
  std::vector<std::shared_ptr<AsyncLoad>> pending_;
  std::vector<std::shared_ptr<ResourceProvider>> providers_;
  std::size_t loads_ = 0;
};

}  // namespace engine
