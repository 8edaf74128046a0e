// Creates components by type name (templates name their components this way).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.hpp"

namespace engine {

class ComponentRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Component>()>;
  static ComponentRegistry& Global();

  template <class T>
  void Register(std::string name) {
    Add(std::move(name), [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); });
  }
  void Add(std::string name, Factory factory);
  bool Has(std::string_view name) const;
  // Nothing when the name is unknown.
  std::shared_ptr<Component> Create(std::string_view name) const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace engine
