/*
 * Makes components by name, from factories kept in one registry for the whole process.
 */
#include "engine/ComponentRegistry.hpp"

namespace engine {

ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(std::string name, Factory factory) {
  // A second factory under the same name replaces the first.
  factories_[std::move(name)] = std::move(factory);
}

bool ComponentRegistry::Has(std::string_view name) const { return factories_.contains(name); }

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = factories_.find(name);
  if (it == factories_.end()) return nullptr;
  auto c = it->second();
  // A name set here is kept when the component is added to a node.
  if (c) c->typeName_ = std::string(name);
  return c;
}

}  // namespace engine
