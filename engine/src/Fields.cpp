/*
 * Reads node references, vectors and colours out of JSON. A node path is not looked up here: Ref()
 * queues it together with a function that stores the node, to be run once the node is found. The
 * codecs change `out` only when the whole value is good, and otherwise give the reason in `error`.
 */
#include "engine/Fields.hpp"

#include <cstdio>

namespace engine {

void FieldVisitor::Ref(const json::Value& v, const std::string& place,
                       std::function<bool(Node*)> bind) {
  if (!v.is_string()) {
    json::Reader::Report(issues_, place, "expected a node path");
    return;
  }
  std::string path = v.get<std::string>();
  // An empty path means no reference, which is not an issue to report.
  if (path.empty() || !refs_) return;
  refs_->push_back({path, place, std::move(bind)});
}

void FieldVisitor::operator()(std::string_view key, std::vector<Weak<Node>>& field) {
  const json::Value* v = json::FindMember(entry_, key);
  // A missing or null entry leaves the field as it was, while an empty list clears it.
  if (!v || v->is_null()) return;
  std::string place = where_ + "." + std::string(key);
  if (!v->is_array()) {
    json::Reader::Report(issues_, place, "expected a list of node paths");
    return;
  }
  // Sized before anything is bound, so a path that finds no node leaves an empty reference in its
  // own place and the others keep their index.
  field.assign(v->size(), Weak<Node>());
  for (std::size_t i = 0; i < v->size(); ++i)
    Ref((*v)[i], place + "[" + std::to_string(i) + "]", [&field, i](Node* n) {
      // Runs later, through a reference to the field: the vector has to outlive the queue, and may
      // have shrunk by then.
      if (i < field.size()) field[i] = Weak<Node>(n);
      return true;
    });
}

}  // namespace engine

namespace engine::json {

namespace {
// `out` needs room for maxCount floats. Those past the end of the array keep the caller's
// defaults, and a failure may leave some already written.
bool ReadFloats(const Value& v, float* out, std::size_t minCount, std::size_t maxCount,
                std::string& error) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) {
    error = "expected an array of " + std::to_string(minCount) +
            (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers";
    return false;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) {
      error = "expected numbers";
      return false;
    }
    out[i] = v[i].get<float>();
  }
  return true;
}
}  // namespace

bool Codec<Vec2>::Read(const Value& v, Vec2& out, std::string& error) {
  float f[2];
  if (!ReadFloats(v, f, 2, 2, error)) return false;
  out = {f[0], f[1]};
  return true;
}

bool Codec<Vec3>::Read(const Value& v, Vec3& out, std::string& error) {
  // The third number may be left out: [3, 4] gives (3, 4, 0).
  float f[3] = {0, 0, 0};
  if (!ReadFloats(v, f, 2, 3, error)) return false;
  out = {f[0], f[1], f[2]};
  return true;
}

bool Codec<Color>::Read(const Value& v, Color& out, std::string& error) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    unsigned r = 0, g = 0, b = 0, a = 255;
    bool ok = false;
    // The length picks the form: "#FF8000" gives about (1, 0.502, 0) and keeps alpha at 255, which
    // becomes 1.
    if (s.size() == 7 && s[0] == '#')
      ok = std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3;
    else if (s.size() == 9 && s[0] == '#')
      ok = std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
    if (!ok) {
      error = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
      return false;
    }
    out = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    return true;
  }
  // Three numbers leave alpha at 1, opaque.
  float f[4] = {1, 1, 1, 1};
  if (!ReadFloats(v, f, 3, 4, error)) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace engine::json
