/*
 * Turns a material's shader name and property maps into the look to draw and, on a separate path,
 * into a list of problems in words. Both paths use EffectNamed and Source, so a property is looked
 * up under the same name when drawing and when checking. LookOf never fails: whatever it can't use
 * leaves the MaterialLook default in place.
 */
#include "engine/Material.hpp"

#include <cmath>
#include <span>

#include "engine/Resources.hpp"

namespace engine {

namespace {

struct Input {
  const char* name;
  bool isVector;
};

constexpr Input kHoleInputs[] = {{"centre", true}, {"radius", false}};

std::span<const Input> InputsOf(MaterialEffect effect) {
  if (effect == MaterialEffect::Hole) return kHoleInputs;
  return {};
}

// The property that feeds `input`.
std::string Source(const Material& m, const std::string& input) {
  // With inputs {"centre": "uv"} the input "centre" reads property "uv"; without an entry it reads
  // the property called "centre".
  auto it = m.inputs.find(input);
  return it != m.inputs.end() ? it->second : input;
}

}  // namespace

// An unknown name leaves *out unwritten, and LookOf relies on that to hand back its default
// effect.
bool EffectNamed(std::string_view shader, MaterialEffect* out) {
  if (shader.empty())
    *out = MaterialEffect::None;
  else if (shader == "grey")
    *out = MaterialEffect::Grey;
  else if (shader == "hole")
    *out = MaterialEffect::Hole;
  else
    return false;
  return true;
}

MaterialLook LookOf(const Material* m) {
  MaterialLook look;
  if (!m || !EffectNamed(m->shader, &look.effect)) return look;  // unknown: drawn as it is
  if (look.effect != MaterialEffect::Hole) return look;
  if (auto it = m->vectors.find(Source(*m, "centre"));
      it != m->vectors.end() && it->second.size() >= 2) {
    float u = it->second[0], v = it->second[1];
    // Both parts must be finite or neither is taken, so the centre is never half default.
    if (std::isfinite(u) && std::isfinite(v)) look.centre[0] = u, look.centre[1] = v;
  }
  if (auto it = m->floats.find(Source(*m, "radius")); it != m->floats.end())
    if (std::isfinite(it->second) && it->second > 0) look.radius = it->second;
  return look;
}

std::vector<std::string> MaterialProblems(const Material& m) {
  std::vector<std::string> out;
  MaterialEffect effect;
  if (!EffectNamed(m.shader, &effect)) {
    out.push_back("shader \"" + m.shader + "\" is not an effect this game draws (grey, hole)");
    return out;
  }
  const auto inputs = InputsOf(effect);
  for (const auto& [input, property] : m.inputs) {
    bool known = false;
    for (const Input& i : inputs) known = known || input == i.name;
    if (!known)
      out.push_back("inputs." + input + ": the " + m.shader + " effect has no such input");
  }
  for (const Input& i : inputs) {
    const std::string property = Source(m, i.name);
    bool held = i.isVector ? m.vectors.count(property) > 0 : m.floats.count(property) > 0;
    // A missing property is a problem only if the material maps the input; otherwise LookOf's
    // default stands.
    if (!held && m.inputs.count(i.name))
      out.push_back("inputs." + std::string(i.name) + ": no " + (i.isVector ? "vector" : "float") +
                    " property \"" + property + "\"");
  }
  return out;
}

}  // namespace engine
