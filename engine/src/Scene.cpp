/*
 * Holds the node tree of a scene and drives its components through start, update, broadcast and
 * destruction. Two roots share the work: one is emptied by Clear, the other keeps its nodes across
 * scenes. Starts and destructions are queued as weak pointers and carried out in batches, while
 * updates walk a cached list of raw pointers that is rebuilt when the edit count has moved. User
 * callbacks go through GuardedCall, so one that throws is logged and the rest still run. The layer
 * name table sits at the end.
 */
#include "engine/Scene.hpp"

#include <algorithm>
#include <deque>
#include <map>

#include "engine/Log.hpp"
#include "engine/World.hpp"

namespace engine {

// Returns false when the call threw, which RoutineRunner uses to retire a routine.
bool GuardedCall(std::string_view what, const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    log::Error(std::string(what) + " failed: " + e.what());
  } catch (...) {
    log::Error(std::string(what) + " failed with an unknown error");
  }
  return false;
}

void ReportCallbackFailure(std::string_view who, std::string_view what, const char* message) {
  std::string line(who);
  line += ' ';
  line += what;
  line +=
      message ? std::string(" failed: ") + message : std::string(" failed with an unknown error");
  log::Error(line);
}

Scene::Scene() : world_(std::make_unique<World>()) {
  root_ = std::make_shared<Node>("SceneRoot");
  persistent_ = std::make_shared<Node>("PersistentRoot");
  for (auto* r : {root_.get(), persistent_.get()}) {
    r->isSceneRoot_ = true;
    r->scene_ = this;
    r->activeInHierarchy_ = true;
  }
}

Scene::~Scene() {
  Shutdown();
}

void Scene::KeepAcrossScenes(Node* node) {
  if (!node) return;
  Node* top = node->Root();
  if (top->Parent() == persistent_.get()) return;
  // The top node is moved, so the whole tree around the given node is kept, not just the node
  // itself.
  top->SetParent(persistent_.get(), true);
}

void Scene::Clear() {
  // A copy, because DestroyNow erases each node from the live child list. Nodes under the
  // persistent root are left alone.
  auto children = root_->Children();
  for (auto& c : children) DestroyNow(c.get());
}

static Node* FindBreadthFirst(std::initializer_list<Node*> roots, std::string_view name,
                              bool activeOnly) {
  std::deque<Node*> queue(roots.begin(), roots.end());
  while (!queue.empty()) {
    Node* n = queue.front();
    queue.pop_front();
    // Skipping a node here also skips everything below it, since its children are never queued.
    if (n->IsDestroyed() || (activeOnly && !n->ActiveInHierarchy())) continue;
    // The parent test keeps the two roots from being returned, even when the name matches theirs.
    // With both roots queued first, a shallow node under either one is found before a deeper one.
    if (n->Name() == name && n->Parent()) return n;
    for (auto& c : n->Children()) queue.push_back(c.get());
  }
  return nullptr;
}

Node* Scene::FindActive(std::string_view name) const {
  return FindBreadthFirst({root_.get(), persistent_.get()}, name, true);
}

Node* Scene::FindAny(std::string_view name) const {
  return FindBreadthFirst({root_.get(), persistent_.get()}, name, false);
}

void Scene::QueueDestroy(Object* object) {
  destroyQueue_.push_back(object->weak_from_this());
}

void Scene::QueueStart(Component* component) {
  startQueue_.push_back(component->weak_from_this());
}

// The first part is searched for in the whole scene, each later part below the node found so far.
// Empty parts are skipped, so "A//B/" looks for A and then for B under it. An empty path gives
// null, as does a part that isn't found.
Node* Scene::FindActivePath(std::string_view path) const {
  Node* node = nullptr;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    node = node ? node->FindDeep(part, true) : FindActive(part);
    if (!node) return nullptr;
  }
  return node;
}

void Scene::RunStarts() {
  // Components that become ready while starts run are started in the same pass.
  while (!startQueue_.empty()) {
    // Taking the batch out lets OnStart queue more components without disturbing this loop; the
    // outer loop picks them up.
    auto batch = std::move(startQueue_);
    startQueue_.clear();
    for (auto& w : batch) {
      auto obj = w.lock();
      auto* c = static_cast<Component*>(const_cast<Object*>(obj.get()));
      // A component that isn't running now is dropped from the queue, not held for later.
      if (!c || c->destroyed_ || c->started_ || !c->running_) continue;
      // Set before the call, so a second queue entry is skipped and a start that throws isn't
      // tried again.
      c->started_ = true;
      // Started components belong in the update list, so it has to be rebuilt.
      NoteUpdateListChange();
      GuardedCall(c->typeName_, "start", [&] { c->OnStart(); });
    }
  }
}

static void CollectRunning(Node* n, std::vector<std::weak_ptr<Object>>& out,
                           bool startedOnly = true) {
  // An inactive node hides its whole subtree from the result.
  if (!n->ActiveInHierarchy()) return;
  for (auto& c : n->Components())
    if (c->IsActiveAndEnabled() && (c->HasStarted() || !startedOnly)) out.push_back(c);
  for (auto& child : n->Children()) CollectRunning(child.get(), out, startedOnly);
}

static void CollectUpdating(Node* n, std::vector<Component*>& out) {
  if (!n->ActiveInHierarchy()) return;
  for (auto& c : n->Components())
    if (c->IsActiveAndEnabled() && c->HasStarted() && c->Updates()) out.push_back(c.get());
  for (auto& child : n->Children()) CollectUpdating(child.get(), out);
}

void Scene::RebuildUpdateList() {
  updateList_.clear();
  CollectUpdating(root_.get(), updateList_);
  CollectUpdating(persistent_.get(), updateList_);
  // Remembers which edit count the list reflects; RunUpdates rebuilds as soon as the two differ.
  updateListBuiltAt_ = updateListEdits_;
}

void Scene::KeepUntilPassEnds(std::shared_ptr<Object> object) {
  // The update list holds raw pointers, so an object destroyed during the pass must stay allocated
  // until the loop is past it. Outside a pass the object is simply released here.
  if (updating_) destroyedInPass_.push_back(std::move(object));
}

void Scene::RunUpdates() {
  if (updateListBuiltAt_ != updateListEdits_) RebuildUpdateList();
  // The list stays as it is during the pass (edits rebuild it next frame); a component
  // that stops running or is destroyed on the way is passed over, and one that starts
  // running on the way waits for the next frame.
  updating_ = true;
  const std::size_t count = updateList_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = updateList_[i];
    if (!c->running_ || c->destroyPending_ || c->destroyed_) continue;
    GuardedCall(c->typeName_, "update", [&] { c->OnUpdate(); });
  }
  updating_ = false;
  // Only now may the objects destroyed during the pass be freed, as the loop no longer reads their
  // flags.
  destroyedInPass_.clear();
}

void Scene::ApplyDestruction() {
  int rounds = 0;
  // Destroy callbacks may queue further objects, which are handled in another round. After 64
  // rounds the rest stays queued for the next call, so callbacks that keep queuing can't hang the
  // frame.
  while (!destroyQueue_.empty() && rounds++ < 64) {
    auto batch = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& w : batch) {
      auto obj = w.lock();
      // The same object may be queued twice, or may have gone already along with its parent.
      if (!obj || obj->destroyed_) continue;
      Object* o = const_cast<Object*>(obj.get());
      if (auto* n = dynamic_cast<Node*>(o))
        DestroyNow(n);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyComponentNow(c);
    }
  }
}

void Scene::DestroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  // Keeps the component alive through its own callbacks and its removal from the node, which may
  // drop the last other owner.
  auto keep = std::static_pointer_cast<Component>(c->shared_from_this());
  NoteUpdateListChange();
  if (c->running_) {
    // Cleared before the callback, so the component already counts as stopped while OnDisable
    // runs.
    c->running_ = false;
    GuardedCall(c->typeName_, "disable", [&] { c->OnDisable(); });
  }
  // OnDestroy is paired with waking: a component that was never woken gets no destroy call.
  if (c->woken_) GuardedCall(c->typeName_, "destroy", [&] { c->OnDestroy(); });
  c->destroyed_ = true;
  if (Node* n = c->node_) {
    auto& list = n->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
               list.end());
  }
  KeepUntilPassEnds(std::move(keep));
}

void Scene::DestroyNow(Node* node) {
  // The two scene roots are refused here, so only their descendants can be destroyed.
  if (node->destroyed_ || node->isSceneRoot_) return;
  auto keep = std::static_pointer_cast<Node>(node->shared_from_this());
  NoteUpdateListChange();
  // Children first, so that a parent's destroy step still sees a whole object.
  node->destroyPending_ = true;
  // Copies of both lists, because each destroyed child or component erases itself from the live
  // one.
  auto children = node->children_;
  for (auto& c : children) DestroyNow(c.get());
  auto components = node->components_;
  for (auto& c : components) {
    c->destroyPending_ = true;
    DestroyComponentNow(c.get());
  }
  node->destroyed_ = true;
  node->activeInHierarchy_ = false;
  if (Node* p = node->parent_) {
    auto& list = p->children_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == node; }),
               list.end());
  }
  node->parent_ = nullptr;
  node->Moved();
  KeepUntilPassEnds(std::move(keep));
}

void Scene::BroadcastPause(bool paused) {
  // Weak pointers, because a callback may destroy components further down the list; those fail to
  // lock and are passed over. Components that haven't started yet are included.
  std::vector<std::weak_ptr<Object>> all;
  CollectRunning(root_.get(), all, false);
  CollectRunning(persistent_.get(), all, false);
  for (auto& w : all) {
    auto obj = w.lock();
    auto* c = static_cast<Component*>(const_cast<Object*>(obj.get()));
    if (c && !c->destroyed_)
      GuardedCall(c->typeName_, "pause", [&] { c->OnApplicationPause(paused); });
  }
}

void Scene::BroadcastQuit() {
  std::vector<std::weak_ptr<Object>> all;
  CollectRunning(root_.get(), all, false);
  CollectRunning(persistent_.get(), all, false);
  for (auto& w : all) {
    auto obj = w.lock();
    auto* c = static_cast<Component*>(const_cast<Object*>(obj.get()));
    if (c && !c->destroyed_) GuardedCall(c->typeName_, "quit", [&] { c->OnApplicationQuit(); });
  }
}

void Scene::Shutdown() {
  if (!root_) return;
  for (auto* r : {root_.get(), persistent_.get()}) {
    auto children = r->children_;
    for (auto& c : children) DestroyNow(c.get());
  }
  // Cleared after the nodes are gone, so whatever their callbacks queued is dropped too.
  destroyQueue_.clear();
  startQueue_.clear();
  // Shut down from an update: the pass still walks the list (whose objects it keeps).
  if (!updating_) updateList_.clear();
  // The highest value stands for "never built", so the next RunUpdates rebuilds the list.
  updateListBuiltAt_ = ~std::uint64_t{0};
}

// ---- layers ----

namespace layers {
namespace {
std::vector<std::string>& Names() {
  static std::vector<std::string> names{"Default"};
  return names;
}
}  // namespace

// Looking up an unknown name registers it. "Default" is 0, the first new name gets 1, and so on up
// to 31. Once 32 names exist, an unknown one gives 0, the same as "Default".
int NameToLayer(std::string_view name) {
  auto& names = Names();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  if (names.size() >= 32) return 0;
  names.emplace_back(name);
  return static_cast<int>(names.size() - 1);
}

// An index outside the table, negative ones included, gives an empty string.
std::string LayerToName(int layer) {
  auto& names = Names();
  return layer >= 0 && static_cast<std::size_t>(layer) < names.size()
             ? names[static_cast<std::size_t>(layer)]
             : "";
}

unsigned MaskOf(std::initializer_list<std::string_view> names) {
  unsigned m = 0;
  // Goes through NameToLayer, so a name not seen before is registered here as well.
  for (auto n : names) m |= Mask(NameToLayer(n));
  return m;
}
}  // namespace layers

}  // namespace engine
