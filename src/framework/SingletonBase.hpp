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
    if (!_instance) {
      auto created = std::unique_ptr<T>(new T());
      static_cast<SingletonBase&>(*created).Init();
      static_cast<SingletonBase&>(*created).Constructed();
      static bool registered = false;
      if (!registered) {
        registered = true;
        SingletonRegistry::Register([] { _instance.reset(); });
      }
      _instance = std::move(created);
    }
    return *_instance;
  }
  static bool HasInstance() { return _instance != nullptr; }

  SingletonBase(const SingletonBase&) = delete;
  SingletonBase& operator=(const SingletonBase&) = delete;
  virtual ~SingletonBase() = default;

 protected:
  SingletonBase() = default;
  virtual void Init() {}
  // Construction work that must follow Init (for example registering a per-frame step).
  virtual void Constructed() {}

 private:
  static inline std::unique_ptr<T> _instance;
};

template <class T>
class ComponentSingletonBase : public engine::Component {
 public:
  static T& Instance() {
    if (!_instance) {
      auto* node = engine::Node::Create(QualifiedTypeName(typeid(T)));
      engine::Application::Current().GetScene().KeepAcrossScenes(node);
      node->template AddComponent<T>();  // waking registers it and runs Init
    }
    return *_instance.Get();
  }
  static bool HasInstance() { return static_cast<bool>(_instance); }

 protected:
  virtual void Init() {}
  void OnWake() override {
    if (_instance) return;  // a live instance exists: the newcomer is left alone
    _instance = engine::Weak<T>(static_cast<T*>(this));
    Init();
  }

 private:
  static inline engine::Weak<T> _instance;
};

}  // namespace net::quillfen
