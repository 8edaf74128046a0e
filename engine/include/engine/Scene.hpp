// The scene: the tree of live nodes, the life-cycle bookkeeping and deferred destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.hpp"

namespace engine {

class World;

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The colliders and cameras of this scene.
  World& GetWorld() const { return *world_; }

  // Parent of the scene's top-level nodes.
  Node* Root() const { return root_.get(); }
  // Parent of nodes that survive scene changes.
  Node* PersistentRoot() const { return persistent_.get(); }
  // Moves a top-level node under the persistent root.
  void KeepAcrossScenes(Node* node);
  // Destroys every node of the scene except the persistent ones.
  void Clear();

  // First active node named `name`, breadth-first over the whole scene.
  Node* FindActive(std::string_view name) const;
  // First node named `name` (active or not), breadth-first.
  Node* FindAny(std::string_view name) const;
  // The active node at a path "A/B/C": A as FindActive finds it, then each
  // further name the first active descendant of the one before (breadth-first).
  // Empty names are skipped; null when a name is not found or the path is empty.
  Node* FindActivePath(std::string_view path) const;

  // Frame steps (called by the application).
  void RunStarts();
  void RunUpdates();
  void ApplyDestruction();
  void BroadcastPause(bool paused);
  void BroadcastQuit();
  // Destroys everything, persistent nodes included (application shutdown).
  void Shutdown();

  // Scene bookkeeping used by nodes and components.
  void QueueDestroy(Object* object);
  void QueueStart(Component* component);
  std::size_t PendingDestroyCount() const { return destroyQueue_.size(); }

  // Called whenever the set or the order of components that receive updates may
  // change: the tree, a node's activity, a component's running or started state.
  // The update pass then rebuilds its list before it next runs.
  static void NoteUpdateListChange() { ++updateListEdits_; }
  // Counts those changes; a value that has not moved means no component was added
  // or removed and no node moved in the tree (for caches of component lookups).
  static std::uint64_t TreeEdits() { return updateListEdits_; }

 private:
  void DestroyNow(Node* node);
  void DestroyComponentNow(Component* component);
  void RebuildUpdateList();
  // Keeps an object destroyed during the update pass alive until the pass ends, so
  // that the pass (and the component whose update destroyed it) never sees freed memory.
  void KeepUntilPassEnds(std::shared_ptr<Object> object);

  // Declared first: the nodes leave the world as they are destroyed.
  std::unique_ptr<World> world_;
  std::shared_ptr<Node> root_;
  std::shared_ptr<Node> persistent_;
  std::vector<std::weak_ptr<Object>> destroyQueue_;
  std::vector<std::weak_ptr<Object>> startQueue_;
  // The started, running components that update, in scene order. Valid while no
  // edit was noted since it was built; every entry is owned by the tree until then.
  std::vector<Component*> updateList_;
  std::uint64_t updateListBuiltAt_ = ~std::uint64_t{0};
  static inline std::uint64_t updateListEdits_ = 0;
  bool updating_ = false;
  std::vector<std::shared_ptr<Object>> destroyedInPass_;
};

// Calls a component's life-cycle method, logging (and swallowing) whatever it throws.
// A failure abandons that one callback, as every callback the engine makes.
bool GuardedCall(std::string_view what, const std::function<void()>& call);

// Logs a failure of `who`'s `what` step (the message of the fault, if any).
void ReportCallbackFailure(std::string_view who, std::string_view what, const char* message);

// The same for the per-frame calls: no allocation unless the call fails.
template <class F>
bool GuardedCall(std::string_view who, std::string_view what, F&& call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    ReportCallbackFailure(who, what, e.what());
  } catch (...) {
    ReportCallbackFailure(who, what, nullptr);
  }
  return false;
}

// Named physics and drawing layers ("UI", "Ground", "Car", ...). Layer 0 is "Default".
namespace layers {
int NameToLayer(std::string_view name);  // registers unknown names, up to 32 layers
std::string LayerToName(int layer);
inline unsigned Mask(int layer) {
  return 1u << layer;
}
unsigned MaskOf(std::initializer_list<std::string_view> names);
constexpr unsigned kAll = 0xffffffffu;
}  // namespace layers

}  // namespace engine
