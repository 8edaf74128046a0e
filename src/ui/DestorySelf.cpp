#include "ui/DestorySelf.hpp"

#include <utility>

#include "engine/Application.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Scene.hpp"

namespace {

// Waits until game time reaches `due`, then destroys. The routine belongs to
// the component, so it is dropped once the component is gone.
engine::Routine DestroyAt(engine::Weak<DestorySelf> self, double due) {
  engine::WaitUntil reached{[due] { return engine::Time().time >= due; }};
  co_await std::move(reached);
  if (auto* s = self.Get()) s->DestroyMySelf();
}

}  // namespace

void DestorySelf::OnStart() {
  if (delay > 0) DestoryMySelfDelay();
}

void DestorySelf::DestoryMySelfDelay() {
  double due = engine::Time().time + static_cast<double>(delay);
  engine::Application::Current().Routines().Start(DestroyAt(engine::Weak<DestorySelf>(this), due),
                                                  engine::Weak<engine::Object>(this));
}

void DestorySelf::DestroyMySelf() {
  auto* node = GetNode();
  if (!node || destroying_ || node->IsDestroyPending()) return;
  destroying_ = true;
  auto actions = beforeDestroy;  // an action may subscribe or unsubscribe others
  for (auto& action : actions)
    if (action) action(node);
  node->Destroy();
}

void DestorySelf::DestroyMyParent() {
  auto* node = GetNode();
  if (!node) return;
  auto* parent = node->Parent();
  // A top-level node's parent is the scene's own root, which is never removed.
  auto* scene = node->GetScene();
  if (!parent || (scene && (parent == scene->Root() || parent == scene->PersistentRoot()))) {
    engine::log::Error("DestorySelf.DestroyMyParent: " + node->Name() +
                       " has no parent to destroy");
    return;
  }
  parent->Destroy();
}

void DestorySelf::Fields(engine::FieldVisitor& v) {
  v("delay", delay);
}
