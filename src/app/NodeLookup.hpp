// Nodes of the running scene found by path, as scripts and the page name them.
#pragma once

#include <optional>
#include <string>

#include "engine/Application.hpp"
#include "engine/Math.hpp"

namespace app {

// The first active node at a path "A/B/C", each name found breadth-first below the
// node found for the one before it; null when there is none.
engine::Node* FindActiveNode(engine::Application& app, const std::string& path);

// Screen point of the centre of the first active UI node at a path "A/B/C".
std::optional<engine::Vec2> NodeCentre(engine::Application& app, const std::string& path);

}  // namespace app
