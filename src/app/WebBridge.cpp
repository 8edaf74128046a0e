#include "app/WebBridge.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SdlPlatform.hpp"
#include "WebHost.hpp"
#include "app/NodeLookup.hpp"
#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "framework/AudioSettings.hpp"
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

// The part of the game area the page's safe area covers, in game pixels: the
// browser's insets less the letterbox margins around the game.
engine::SafeInsets GameSafeArea(const engine::SdlPlatform& platform) {
  const engine::SafeInsets page = engine::web::PageSafeArea();
  const engine::Vec2 size = engine::web::PageSize();
  const engine::ScreenSize screen = platform.Screen();
  const auto w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const engine::Vec2 topLeft = platform.ToWindow({0, h});
  const engine::Vec2 bottomRight = platform.ToWindow({w, 0});
  const float across = bottomRight.x - topLeft.x;
  if (!(across > 0) || !(size.x > 0)) return {};
  const float k = w / across;  // game pixels per page pixel
  auto over = [k](float inset, float margin) { return std::max(0.0f, inset - margin) * k; };
  return {over(page.left, topLeft.x), over(page.right, size.x - bottomRight.x),
          over(page.top, topLeft.y), over(page.bottom, size.y - bottomRight.y)};
}

// Gives the platform the page's safe area at the start, whenever the page changes size
// (a turned phone, a browser bar that comes or goes) and twice a second besides.
class SafeAreaWatch final : public engine::FrameSystem {
 public:
  explicit SafeAreaWatch(engine::SdlPlatform& platform) : platform_(platform) { Update(); }
  void PointerEvents(const std::vector<engine::PlatformEvent>& events) override {
    for (const auto& e : events)
      if (e.type == engine::PlatformEvent::Type::Resize) return Update();
  }
  void Animation(const engine::FrameTime& time) override {
    if (time.frame % 30 == 0) Update();
  }

 private:
  void Update() { platform_.SetSafeArea(GameSafeArea(platform_)); }
  engine::SdlPlatform& platform_;
};

// Keeps the page told of the language saved with the settings: at the start, and when
// the player switches it (looked at twice a second).
class PageLanguageWatch final : public engine::FrameSystem {
 public:
  PageLanguageWatch() { Update(); }
  void Animation(const engine::FrameTime& time) override {
    if (time.frame % 30 == 0) Update();
  }

 private:
  void Update() {
    const std::string& language = net::quillfen::AudioSettings::Instance().Language();
    if (language.empty() || language == told_) return;
    told_ = language;
    engine::web::RememberPageLanguage(language);
  }
  std::string told_;
};

}  // namespace

void InstallWebBridge(engine::Application& app) {
  auto* platform = dynamic_cast<engine::SdlPlatform*>(&app.GetPlatform());
  // A safe area given on the command line's environment wins over the page's.
  if (platform && !std::getenv("PARVELO_SAFE_AREA"))
    app.AddSystem(std::make_shared<SafeAreaWatch>(*platform));
  if (platform) platform->SetVibrator(engine::web::Vibrate);
  app.AddSystem(std::make_shared<PageLanguageWatch>());
  engine::web::SetQueryHandler([&app, platform](const std::string& question) -> std::string {
    std::istringstream in(question);
    std::string verb;
    in >> verb;
    if (verb == "time") {
      std::ostringstream out;
      out << app.Time().frame << " " << app.Time().time;
      return out.str();
    }
    if (verb == "stage") {  // the stage in play: id hearts loaded spawned passed time-scale
      GameCtl* game = GameCtl::Instance();
      if (!game || !game->currentStageData || game->currentStageBoards.empty()) return {};
      std::ostringstream out;
      out << game->currentStageData->id << " " << game->currentHp << " " << game->usedBlockNum
          << " " << game->loadedBlock << " " << game->removedNum << " " << app.TimeScale();
      return out.str();
    }
    if (!platform) return {};
    if (verb == "safe") {  // the safe area the game keeps to: left right top bottom, game pixels
      engine::SafeInsets safe = platform->SafeArea();
      return Point({safe.left, safe.right}) + " " + Point({safe.top, safe.bottom});
    }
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
