/*
 * Runs the game's main scene headless so tests can read and press its nodes. Start builds the
 * application from the AtStart fields, so set those first. Find, TextOf and Tap go through that
 * application and need a started game.
 */
#include "MenuTestSupport.hpp"

#include <fstream>
#include <sstream>

#include "ads/AdsSdkProvider.hpp"
#include "app/Game.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Scene.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "framework/SingletonBase.hpp"

namespace menu_test {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Stopping first makes a second call a relaunch on the same data folder. The fake in `ads` is made
// even when sdkAtStart takes its place.
void Screens::Start(std::filesystem::path assets) {
  Stop();
  engine::log::SetStderr(std::getenv("PARVELO_TEST_LOG") != nullptr);
  auto owned = std::make_unique<engine::HeadlessPlatform>();
  platform = owned.get();
  if (screenAtStart.width > 0) platform->SetScreen(screenAtStart);
  platform->SetSafeArea(safeAreaAtStart);
  if (clockAtStart) platform->SetClock(*clockAtStart);
  engine::AppConfig config;
  config.assets = std::move(assets);
  config.dataDir = data.Path();
  app = std::make_unique<engine::Application>(std::move(owned), config);
  ads = std::make_shared<engine::ads::FakeAdsSdk>();
  AdsSdkProvider::Instance().Sdk(sdkAtStart ? sdkAtStart : ads);
  app::RegisterComponents();
  engine::InstallUi(*app);
  ASSERT_TRUE(app->Resources().Instantiate("Scene/Main")) << "the scene";
  Frames(2);
}

// The application owns the platform, so the raw pointer dangles after the reset and must be
// cleared.
void Screens::Stop() {
  app.reset();
  platform = nullptr;
  net::quillfen::SingletonRegistry::ResetAll();
}

engine::Node* Screens::Find(const std::string& path) const {
  return app->GetScene().FindActivePath(path);
}

std::string Screens::TextOf(const std::string& path) const {
  auto* node = Find(path);
  auto* text = node ? node->GetComponent<engine::Text>() : nullptr;
  return text ? text->GetText() : "(no text at " + path + ")";
}

// The centre is kept from before the press, so the release lands there even if the node moves or
// disappears.
void Screens::Tap(const std::string& path) {
  auto* node = Find(path);
  ASSERT_TRUE(node) << "nothing shown at " << path;
  auto centre = engine::ScreenCenterOf(node);
  ASSERT_TRUE(centre) << path << " is not a UI node";
  engine::Vec2 at = *centre;
  platform->Inject({engine::PlatformEvent::Type::PointerDown, 0, at});
  Frames(1);
  platform->Inject({engine::PlatformEvent::Type::PointerUp, 0, at});
  Frames(1);
}

}  // namespace menu_test
