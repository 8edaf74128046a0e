// No frame of play rasterises a picture: what a stage shows only once it runs (the
// cars driving in, the belt's icons, the parcels on the car and in the hand, the drop
// marks, the report) is made while the stage loads, and a picture being resized is
// drawn from a raster of it already made. The game runs whole on the desktop
// backend, offscreen, stepped by frames of 1/60 s, with no raster cache (as in a
// browser), while the bot plays.
#include <gtest/gtest.h>

#if PARVELO_HAVE_SDL

#include <memory>
#include <sstream>
#include <string>

#include "ads/AdsSdkProvider.hpp"
#include "app/Autoplay.hpp"
#include "app/Game.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/SdlTestWindow.hpp"
#include "engine/Ui.hpp"
#include "framework/SingletonBase.hpp"
#include "stage/GameCtl.hpp"
#include "support/TestApp.hpp"
#include "ui/StageUI.hpp"

namespace {

struct Game {
  explicit Game(int width, int height) {
    engine::log::SetStderr(false);
    engine::SdlConfig config = sdl_testing::OffscreenConfig(width, height);
    config.fixedStepSeconds = 1.0 / 60.0;
    auto window = sdl_testing::OpenWindow(config);
    if (!window) return;
    sdl = window.get();
    engine::AppConfig app;
    app.assets = testing_support::ShippedAssets();
    app.dataDir = data.Path();
    application = std::make_unique<engine::Application>(std::move(window), app);
    AdsSdkProvider::Instance().Sdk(std::make_shared<engine::ads::FakeAdsSdk>());
    app::RegisterComponents();
    engine::InstallUi(*application);
    scene = application->Resources().Instantiate("Scene/Main");
  }
  ~Game() {
    application.reset();
    net::quillfen::SingletonRegistry::ResetAll();
    engine::log::SetStderr(true);
  }
  std::size_t Rasterised() const { return sdl->Sdl().Stats().rasterised; }
  // A frame of play: the stage has started and its screen shows.
  bool InPlay() const {
    auto* game = GameCtl::Instance();
    auto* hud = dynamic_cast<StageUI*>(StageHud::Current());
    if (!game || !hud || !game->currentStageData || !hud->GetNode()->ActiveInHierarchy())
      return false;
    auto* loading = hud->loadingObj.Get();
    return (!loading || !loading->ActiveInHierarchy()) && game->currentTime < 1000;
  }

  testing_support::TempDir data;
  engine::SdlPlatform* sdl = nullptr;
  std::unique_ptr<engine::Application> application;
  engine::Node* scene = nullptr;
};

TEST(PreparedPictures, NoFrameOfPlayRasterisesAPicture) {
  // A phone's canvas, stages with forbidden goods, played by the careful bot.
  struct Case {
    int width, height;
    std::vector<std::int32_t> stages;
  } cases[] = {
      {780, 1688, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    Game g(c.width, c.height);
    ASSERT_TRUE(g.application && g.scene);
    g.application->Run(2);
    std::ostringstream out;
    app::Autoplay bot(*g.application, c.stages, out);
    int frames = 0, played = 0;
    bool wasInPlay = false;
    while (bot.BeforeFrame() && frames < 60 * 900) {
      const std::size_t before = g.Rasterised();
      g.application->Run(1);
      ++frames;
      const bool inPlay = g.InPlay();
      // The first frame of play may still make what its own screen shows.
      if (inPlay && wasInPlay) {
        ++played;
        EXPECT_EQ(g.Rasterised(), before)
            << c.width << "x" << c.height << ": frame " << frames << " of play rasterised";
      }
      wasInPlay = inPlay;
    }
    EXPECT_EQ(bot.Results().size(), c.stages.size()) << out.str();
    EXPECT_GT(played, 60 * 20 * static_cast<int>(c.stages.size())) << "frames of play seen";
  }
}

}  // namespace

#endif
