/*
 * Resolves paths against the app's current scene at each call, keeping no node in between.
 */
#include "app/NodeLookup.hpp"

#include "engine/Canvas.hpp"

namespace app {

engine::Node* FindActiveNode(engine::Application& app, const std::string& path) {
  return app.GetScene().FindActivePath(path);
}

std::optional<engine::Vec2> NodeCentre(engine::Application& app, const std::string& path) {
  // A path with no active node reaches this call as null.
  return engine::ScreenCenterOf(FindActiveNode(app, path));
}

}  // namespace app
