// Singleton bases of the framework: plain services created on first use, and
// services that live on a scene node because the engine must call them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.hpp"
#include "engine/Component.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"

namespace net::quillfen {

// Test support: every singleton registers how to forget its instance, so that
// each test can start from a fresh process state. The game itself never resets.
class SingletonRegistry {
 public:
  static void Register(std::function<void()> reset);
  static void ResetAll();
};

// Namespace-qualified type name with "." separators ("net.quillfen.TimerTools").
std::string QualifiedTypeName(const std::type_info& type);

template <class T>
class SingletonBase {
 public:
  // Creates the instance on first use: T's defaults, then Init() once, then the
  // rest of T's construction (Constructed()). Stored only once all of that is done.
  static T& Instance() {
    if (!instance) {
      auto created = std::unique_ptr<T>(new T());
      static_cast<SingletonBase&>(*created).Init();
      static_cast<SingletonBase&>(*created).Constructed();
      static bool registered = false;
      if (!registered) {
        registered = true;
        SingletonRegistry::Register([] { instance.reset(); });
      }
      instance = std::move(created);
    }
    return *instance;
  }
  static bool HasInstance() { return instance != nullptr; }

  SingletonBase(const SingletonBase&) = delete;
  SingletonBase& operator=(const SingletonBase&) = delete;
  virtual ~SingletonBase() = default;

 protected:
  SingletonBase() = default;
  virtual void Init() {}
  // Construction work that must follow Init (for example registering a per-frame step).
  virtual void Constructed() {}

 private:
  static inline std::unique_ptr<T> instance;
};

template <class T>
class ComponentSingletonBase : public engine::Component {
 public:
  static T& Instance() {
    if (!instance) {
      auto* node = engine::Node::Create(QualifiedTypeName(typeid(T)));
      engine::Application::Current().GetScene().KeepAcrossScenes(node);
      node->template AddComponent<T>();  // waking registers it and runs Init
    }
    return *instance.Get();
  }
  static bool HasInstance() { return static_cast<bool>(instance); }

 protected:
  virtual void Init() {}
  void OnWake() override {
    if (instance) return;  // a live instance exists: the newcomer is left alone
    instance = engine::Weak<T>(static_cast<T*>(this));
    Init();
  }

 private:
  static inline engine::Weak<T> instance;
};

}  // namespace net::quillfen
