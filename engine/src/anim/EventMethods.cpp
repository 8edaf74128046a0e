/*
 * Delivers a named animation event to a node's components, first through the
 * AnimationEventReceiver interface and then through the methods registered under that name in one
 * shared table. A component can be reached both ways, yet adds at most one to the returned count.
 */
#include "engine/AnimationEvents.hpp"

#include <algorithm>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"

namespace engine {

namespace {
struct MethodEntry {
  std::string function;
  std::type_index type;
  EventMethods::Method method;
};
std::vector<MethodEntry>& MethodTable() {
  static std::vector<MethodEntry> table;
  return table;
}
}  // namespace

// A second registration for the same function and type replaces the method in place, so it does
// not run twice per event.
void EventMethods::Add(std::string function, std::type_index type, Method method) {
  for (auto& e : MethodTable())
    if (e.function == function && e.type == type) {
      e.method = std::move(method);
      return;
    }
  MethodTable().push_back({std::move(function), type, std::move(method)});
}

int EventMethods::Deliver(Node& node, const std::string& function, const std::string& arg) {
  int handled = 0;
  auto components = node.Components();  // handlers may add or remove components
  for (auto& c : components) {
    if (c->IsDestroyPending() || !c->Enabled()) continue;
    bool took = false;
    std::string what = c->TypeName() + " animation event " + function;
    if (auto* r = dynamic_cast<AnimationEventReceiver*>(c.get())) {
      bool result = false;
      // A handler that fails still counts as having taken the event.
      if (!GuardedCall(what, [&] { result = r->OnAnimationEvent(function, arg); })) result = true;
      took = took || result;
    }
    auto& table = MethodTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].function != function) continue;
      // Copied, since the handler may call Add, which can move or replace the entry while it runs.
      Method m = table[i].method;
      bool matched = false;
      if (!GuardedCall(what, [&] { matched = m(*c, arg); })) matched = true;
      took = took || matched;
    }
    if (took) ++handled;
  }
  return handled;
}

}  // namespace engine
