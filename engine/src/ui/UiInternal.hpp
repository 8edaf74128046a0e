// Helpers shared by the UI sources.
#pragma once

#include <array>
#include <string>

#include "engine/Math.hpp"

namespace engine {

// Whether a point lies in a convex quad given corner by corner (either winding).
bool QuadContains(const std::array<Vec2, 4>& quad, Vec2 point);

class Node;
// "Root/Child/Leaf" for messages.
std::string NodePath(const Node* node);

}  // namespace engine
