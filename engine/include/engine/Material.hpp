// What a material does to a draw, read the same way by every backend.
//
// A material file (`.mat.json`) names its effect in "shader" and may carry
// float and vector properties. "inputs" says which property feeds which input
// of the effect, so the property names stay the game's own:
//
//   {"shader": "hole", "floats": {"_Size": 0}, "vectors": {"_At": [0.5, 0.5]},
//    "inputs": {"centre": "_At", "radius": "_Size"}}
//
// An input without an entry there is read from the property of its own name.
//
// Effects:
//   "grey"  the picture desaturated (each pixel replaced by its luminance).
//   "hole"  the picture is not drawn: a dim overlay in the tint colour covers the
//           whole quad, with a clear circle in it. Input "centre" (vector x, y) is
//           the circle's centre in the quad's normalised space, 0..1 from its
//           left edge and from its bottom edge; input "radius" (float) is the
//           circle's radius as a fraction of the quad's width (0: no circle).
//   ""      no effect: the picture as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Material;

enum class MaterialEffect : std::uint8_t { None, Grey, Hole };

// A material's effect with its inputs as they are now (a material may change
// between frames: a backend keeps this by value).
struct MaterialLook {
  MaterialEffect effect = MaterialEffect::None;
  float centre[2] = {0.5f, 0.5f};  // Hole: centre u, v
  float radius = 0;                // Hole: fraction of the quad's width, never negative
};

// The look of `material` (null: no effect). Inputs that are missing or not
// numbers read as their defaults.
MaterialLook LookOf(const Material* material);

// The effect a shader name stands for; false when the name is unknown.
bool EffectNamed(std::string_view shader, MaterialEffect* out);

// What is wrong with a material as written: an unknown effect, an input the
// effect does not have, or one fed by a property the material does not hold
// (or of the wrong kind). Each finding is one sentence; none when it is sound.
std::vector<std::string> MaterialProblems(const Material& material);

}  // namespace engine
