#include "app/WebBridge.hpp"

#include <cstdio>
#include <sstream>
#include <string>

#include "SdlPlatform.hpp"
#include "WebHost.hpp"
#include "app/Game.hpp"
#include "engine/Camera.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloBlockCotroller.hpp"

namespace app {

namespace {

std::string Point(engine::Vec2 p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f", static_cast<double>(p.x), static_cast<double>(p.y));
  return text;
}

// How far, in page pixels, the parcel in the hand is drawn from where it would rest
// lifted over `ground`.
std::string DropOffset(engine::SdlPlatform& platform, engine::Vec3 ground) {
  GameCtl* game = GameCtl::Instance();
  ParveloBlockCotroller* held = game ? game->currentSelBlock.Get() : nullptr;
  engine::Camera* camera = engine::Camera::Main();
  if (!held || !camera) return {};
  auto now = camera->WorldToScreenPoint(held->GetNode()->Position());
  auto goal = camera->WorldToScreenPoint(ground + game->blockOffset);
  engine::Vec2 from = platform.ToWindow({now.x, now.y});
  engine::Vec2 to = platform.ToWindow({goal.x, goal.y});
  return Point({to.x - from.x, to.y - from.y});
}

}  // namespace

void InstallWebBridge(engine::Application& app) {
  auto* platform = dynamic_cast<engine::SdlPlatform*>(&app.GetPlatform());
  engine::web::SetQueryHandler([&app, platform](const std::string& question) -> std::string {
    std::istringstream in(question);
    std::string verb;
    in >> verb;
    if (verb == "time") {
      std::ostringstream out;
      out << app.Time().frame << " " << app.Time().time;
      return out.str();
    }
    if (!platform) return {};
    if (verb == "node") {
      std::string path;
      in >> path;
      auto centre = NodeCentre(app, path);
      return centre ? Point(platform->ToWindow(*centre)) : std::string();
    }
    if (verb == "drop") {
      engine::Vec3 ground;
      if (!(in >> ground.x >> ground.y >> ground.z)) return {};
      return DropOffset(*platform, ground);
    }
    return {};
  });
}

}  // namespace app
