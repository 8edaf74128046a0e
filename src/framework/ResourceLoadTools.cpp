#include "framework/ResourceLoadTools.hpp"

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Routine.hpp"
#include "framework/MonoTools.hpp"

namespace net::quillfen {

namespace {
using Callback = std::function<void(std::shared_ptr<engine::Resource>, engine::Node*)>;

// Parameters are taken by value: they live in the routine's frame.
engine::Routine AwaitLoad(std::shared_ptr<engine::AsyncLoad> load, Callback callback,
                          engine::Weak<engine::Node> parent, bool hasParent) {
  // A named awaitable with a trivial capture: GCC 12 destroys a non-trivial temporary
  // inside a co_await expression twice (a lambda holding a shared_ptr crashes there).
  engine::WaitUntil loaded{[raw = load.get()] { return raw->IsDone(); }};
  co_await std::move(loaded);
  std::shared_ptr<engine::Resource> resource = load->Result();
  engine::Node* copy = nullptr;
  if (auto* tmpl = dynamic_cast<engine::Template*>(resource.get())) {
    engine::Node* under = parent.Get();
    if (under || !hasParent) copy = engine::Resources().Instantiate(*tmpl, under);
  }
  callback(std::move(resource), copy);
}
}  // namespace

void ResourceLoadTools::LoadAsync(std::string_view path, engine::ResourceKind kind,
                                  Callback callback, engine::Node* parent) {
  ENGINE_ASSERT(static_cast<bool>(callback), "LoadAsync needs a callback");
  auto load = engine::Resources().LoadAsync(path, kind);
  MonoTools::Instance().StartCoroutine(AwaitLoad(
      std::move(load), std::move(callback), engine::Weak<engine::Node>(parent), parent != nullptr));
}

std::shared_ptr<engine::Resource> ResourceLoadTools::Load(std::string_view path,
                                                          engine::ResourceKind kind) {
  auto resource = engine::Resources().Load(path, kind);
  if (!dynamic_cast<engine::Template*>(resource.get())) engine::log::Info("同步加载了");
  return resource;
}

std::string ResourceLoadTools::ReadResourceFile(std::string_view path) {
  auto text = engine::Resources().Load<engine::TextAsset>(path);
  // An empty text asset and a missing one give the same result.
  return text ? text->Text() : std::string();
}

}  // namespace net::quillfen
