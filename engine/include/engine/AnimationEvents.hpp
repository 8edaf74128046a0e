// Key-frame events: a method called by name on the components of an animated node.
// Components either implement AnimationEventReceiver or register methods once
// per type:
//
//   engine::EventMethods::Register<Relay>("AnimationStep", &Relay::AnimationStep);
#pragma once

#include <functional>
#include <string>
#include <typeindex>

#include "engine/Component.hpp"

namespace engine {

class Node;

// A component that takes key-frame events itself. Return true when the
// function name was one of its own.
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual bool OnAnimationEvent(const std::string& function, const std::string& arg) = 0;
};

// Methods that key-frame events may call, per component type. Registering a
// function name again for the same type replaces the earlier method.
class EventMethods {
 public:
  using Method = std::function<bool(Component&, const std::string& arg)>;  // false: not this type

  template <class T>
  static void Register(std::string function, void (T::*method)(const std::string&)) {
    Add(std::move(function), typeid(T), [method](Component& c, const std::string& arg) {
      auto* t = dynamic_cast<T*>(&c);
      if (t) (t->*method)(arg);
      return t != nullptr;
    });
  }
  template <class T>
  static void Register(std::string function, void (T::*method)()) {
    Add(std::move(function), typeid(T), [method](Component& c, const std::string&) {
      auto* t = dynamic_cast<T*>(&c);
      if (t) (t->*method)();
      return t != nullptr;
    });
  }
  static void Add(std::string function, std::type_index type, Method method);
  // Calls `function` on every enabled component of the node that handles it
  // (receivers first, then registered methods, in component order); returns
  // how many did. A handler that throws is logged and counts as handling.
  static int Deliver(Node& node, const std::string& function, const std::string& arg);
};

}  // namespace engine
