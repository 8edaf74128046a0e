// Small helpers for tests that hand draw calls to a renderer.
#pragma once

#include "engine/backend/Render.hpp"

namespace draw_testing {

// An upright quad of `w` x `h` game pixels with its bottom-left corner at (x, y).
inline engine::SpriteDraw Quad(float x, float y, float w, float h, engine::Color tint) {
  engine::SpriteDraw d;
  d.corners[0] = {x, y};
  d.corners[1] = {x, y + h};
  d.corners[2] = {x + w, y + h};
  d.corners[3] = {x + w, y};
  d.tint = tint;
  return d;
}

}  // namespace draw_testing
