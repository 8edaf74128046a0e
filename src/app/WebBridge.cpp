#include "app/WebBridge.hpp"

#include <cstdio>
#include <sstream>
#include <string>

#include "SdlPlatform.hpp"
#include "WebHost.hpp"
#include "app/Game.hpp"
#include "engine/Camera.hpp"
#include "engine/Physics.hpp"
#include "progress/IOTools.hpp"
#include "stage/GameCtl.hpp"
#include "stage/LayerMgr.hpp"
#include "stage/ParveloBlockCotroller.hpp"

namespace app {

namespace {

std::string Point(engine::Vec2 p) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f", static_cast<double>(p.x), static_cast<double>(p.y));
  return text;
}

// Where the parcel in the hand must be moved to rest over `ground`: a lifted parcel
// moves by twice the finger's way on the touch plane.
std::string DropPoint(engine::SdlPlatform& platform, engine::Vec3 ground, engine::Vec2 finger) {
  GameCtl* game = GameCtl::Instance();
  ParveloBlockCotroller* held = game ? game->currentSelBlock.Get() : nullptr;
  engine::Camera* camera = engine::Camera::Main();
  if (!held || !camera) return {};
  engine::RaycastHit hit;
  engine::Vec2 at = platform.ToGame(finger.x, finger.y);
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(at), 1000,
                                LayerMgr::Mask(LayerMgr::Instance().TouchPlan()), &hit))
    return {};
  engine::Vec3 lifted = ground + game->blockOffset;
  engine::Vec3 goal = hit.point + (lifted - held->GetNode()->Position()) / 2;
  auto screen = camera->WorldToScreenPoint(goal);
  return Point(platform.ToWindow({screen.x, screen.y}));
}

}  // namespace

void InstallWebBridge(engine::Application& app) {
  net::quillfen::IOTools::Instance().OnWritten([] { engine::web::PersistSaves(); });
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
      engine::Vec2 finger;
      if (!(in >> ground.x >> ground.y >> ground.z >> finger.x >> finger.y)) return {};
      return DropPoint(*platform, ground, finger);
    }
    return {};
  });
}

}  // namespace app
