// Loading resources by path from the resource root, synchronously or with a callback.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/Node.hpp"
#include "engine/Resources.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class ResourceLoadTools : public SingletonBase<ResourceLoadTools> {
 public:
  // T = engine::Node: a new live copy of the template at `path`, at the top
  // level of the scene (or under `parent`); the caller owns it.
  // Other T (engine::TextAsset, Sprite, Material, SoundClip, AnimationData): the
  // shared resource from the engine's cache.
  // A missing resource gives null, with no message.
  template <class T>
  auto Load(std::string_view path, engine::Node* parent = nullptr) {
    if constexpr (std::is_same_v<T, engine::Node>) {
      return engine::Resources().Instantiate(path, parent);
    } else {
      (void)parent;
      return engine::Resources().Load<T>(path);
    }
  }

  // Starts an asynchronous load; `callback` runs exactly once, in a later frame,
  // with a live copy (templates), the resource, or null when it is missing.
  // For a template the callback gets the template and its new copy, made under
  // `parent` (top level when null); when a given parent is gone by then, no copy
  // is made and the copy passed is null.
  void LoadAsync(std::string_view path, engine::ResourceKind kind,
                 std::function<void(std::shared_ptr<engine::Resource>, engine::Node*)> callback,
                 engine::Node* parent = nullptr);
  template <class T>
  void LoadAsync(std::string_view path, std::function<void(std::shared_ptr<T>)> callback) {
    // A template's completion builds a live copy, which this form would drop.
    static_assert(!std::is_same_v<T, engine::Template>, "use LoadPrefabAsync for templates");
    LoadAsync(path, T::kKind,
              [cb = std::move(callback)](std::shared_ptr<engine::Resource> r, engine::Node*) {
                cb(std::dynamic_pointer_cast<T>(r));
              });
  }
  void LoadPrefabAsync(std::string_view path, std::function<void(engine::Node*)> callback,
                       engine::Node* parent = nullptr) {
    LoadAsync(
        path, engine::ResourceKind::Template,
        [cb = std::move(callback)](std::shared_ptr<engine::Resource>, engine::Node* n) { cb(n); },
        parent);
  }

  // Untyped load with a kind; logs "同步加载了" whenever the result is not a template
  // (also when nothing was found). A template is returned as the shared template
  // itself: this form cannot hand back a live copy, so it makes none.
  std::shared_ptr<engine::Resource> Load(std::string_view path, engine::ResourceKind kind);

  // Text of the text resource at `path`, or "" when there is none.
  std::string ReadResourceFile(std::string_view path);
};

}  // namespace net::quillfen
