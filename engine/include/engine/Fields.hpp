// Editor fields of components: how a template's component entry sets them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Json.hpp"
#include "engine/Math.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"

namespace engine {

// Passed to Component::Fields. When reading a template it copies each listed
// field from the component's JSON entry; node and component references (paths
// relative to the template's root) are resolved once the whole tree exists.
class FieldVisitor {
 public:
  struct PendingRef {
    std::string path;
    std::string where;
    std::function<bool(Node*)> bind;  // false: the node lacks what the field needs
  };

  FieldVisitor(const json::Value& entry, std::string where, std::vector<json::Issue>* issues,
               std::vector<PendingRef>* refs)
      : entry_(entry), where_(std::move(where)), issues_(issues), refs_(refs) {}

  template <class T>
  void operator()(std::string_view key, T& field) {
    const json::Value* v = json::FindMember(entry_, key);
    if (!v || v->is_null()) return;
    if constexpr (std::is_same_v<T, Weak<Node>>) {
      Ref(*v, Place(key), [&field](Node* n) {
        field = Weak<Node>(n);
        return true;
      });
    } else if constexpr (requires { typename T::element_type; }) {
      using C = typename T::element_type;  // Weak<SomeComponent>
      Ref(*v, Place(key), [&field](Node* n) {
        C* c = n->GetComponent<C>();
        field = Weak<C>(c);
        return c != nullptr;
      });
    } else {
      json::Reader::ReadMember(*v, field, where_, key, issues_);
    }
  }
  // Lists of node references.
  void operator()(std::string_view key, std::vector<Weak<Node>>& field);

  const std::string& Where() const { return where_; }

 private:
  void Ref(const json::Value& v, const std::string& place, std::function<bool(Node*)> bind);
  std::string Place(std::string_view key) const { return where_ + "." + std::string(key); }
  const json::Value& entry_;
  std::string where_;
  std::vector<json::Issue>* issues_;
  std::vector<PendingRef>* refs_;
};

}  // namespace engine

namespace engine::json {

template <>
struct Codec<Vec2> {
  static bool Read(const Value& v, Vec2& out, std::string& error);
  static Value Write(const Vec2& v) { return Value::array({v.x, v.y}); }
};
template <>
struct Codec<Vec3> {
  static bool Read(const Value& v, Vec3& out, std::string& error);
  static Value Write(const Vec3& v) { return Value::array({v.x, v.y, v.z}); }
};
// Colours are "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with floats 0..1.
template <>
struct Codec<Color> {
  static bool Read(const Value& v, Color& out, std::string& error);
  static Value Write(const Color& c) { return Value::array({c.r, c.g, c.b, c.a}); }
};

}  // namespace engine::json
