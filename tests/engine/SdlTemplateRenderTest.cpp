// A small UI template drawn through the whole frame loop on the desktop backend
// (offscreen, software drawing), compared with a reference picture.
#include <gtest/gtest.h>

#if PARVELO_HAVE_SDL

#include <filesystem>

#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "engine/Application.hpp"
#include "engine/Ui.hpp"
#include "support/HeadlessApp.hpp"

namespace fs = std::filesystem;

namespace {

// Opens a 270 by 480 window, instantiates the Panel fixture, runs two frames and reads the saved
// screenshot back through ReadImage. Component registration and InstallUi come before Instantiate.
// The picture is then compared with the stored one pixel by pixel, with a small allowance.
TEST(SdlTemplateRender, APanelTemplateMatchesItsReferencePicture) {
  testing_support::TempDir dir;
  auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(270, 480));
  ASSERT_TRUE(window);
  engine::AppConfig config;
  config.assets = testing_support::Fixtures() / "sdl";
  engine::Application app(std::move(window), config);
  engine::RegisterUiComponents();
  engine::InstallUi(app);
  ASSERT_TRUE(app.Resources().Instantiate("Panel"));
  app.Run(2);
  fs::path file = dir.Path() / "panel.png";
  ASSERT_TRUE(app.GetPlatform().GetRenderer().SaveScreenshot(file));
  std::string error;
  auto shot = engine::sdl::ReadImage(file, &error);
  ASSERT_TRUE(shot) << error;

  fs::path reference = testing_support::Fixtures() / "sdl" / "panel_reference.png";
  // A first run has nothing to compare with, so it stores its own picture and still fails; a pass
  // therefore means that a comparison took place.
  if (!fs::exists(reference)) {
    fs::copy_file(file, reference);
    FAIL() << "No reference picture yet: wrote " << reference.filename()
           << " from this run. Look at it; if it is right, keep it and run again.";
  }
  auto want = engine::sdl::ReadImage(reference, &error);
  ASSERT_TRUE(want) << error;
  // The loop below indexes both pictures with the size of the new one, so unequal sizes must stop
  // here.
  ASSERT_EQ(want->width, shot->width);
  ASSERT_EQ(want->height, shot->height);
  std::size_t off = 0;
  for (std::size_t i = 0; i < shot->rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(shot->rgba[i + c] - want->rgba[i + c]));
    if (d > 2) ++off;
  }
  // At most one pixel in 200 may be off: 648 of the 129600 here.
  EXPECT_LE(off * 200, shot->rgba.size() / 4)
      << off << " pixels differ from the reference by more than 2/255";
}

}  // namespace

#endif
