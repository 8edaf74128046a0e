// The settings window in the running game: its switches silence the music and
// the effects at once, and the next run of the game remembers them.
#include <gtest/gtest.h>

#include "MenuTestSupport.hpp"
#include "engine/Audio.hpp"
#include "engine/Log.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/AudioTools.hpp"
#include "support/TestApp.hpp"
#include "ui/SettingsWindow.hpp"

using net::quillfen::AudioTools;

namespace {

class SettingsWindowTest : public menu_test::Screens {
 protected:
  engine::SoundSource* Music() { return AudioTools::Instance().bgMusicAudioSource.Get(); }
};

TEST_F(SettingsWindowTest, TheSwitchesWorkAtOnceAndAreRememberedNextTime) {
  Start();
  ASSERT_NE(Music(), nullptr);  // the stage music started with the game
  EXPECT_TRUE(Music()->IsPlaying());
  EXPECT_FLOAT_EQ(Music()->Volume(), 1.0f);

  SettingsWindow* window = SettingsWindow::Open();
  ASSERT_NE(window, nullptr);
  Frames(1);
  ASSERT_TRUE(Shown("TipsContainer/SettingsWindow"));
  EXPECT_TRUE(window->GetToggleValue(window->tog_Music));
  Tap("SettingsWindow/tog_Music");
  EXPECT_FALSE(window->GetToggleValue(window->tog_Music));
  EXPECT_FLOAT_EQ(Music()->Volume(), 0.0f);
  EXPECT_EQ(menu_test::ReadText(SaveFolder() / "Settings.json"), R"({"music":false,"sound":true,"vibration":true,"language":""})");
  Tap("SettingsWindow/btn_OK");
  EXPECT_FALSE(Shown("SettingsWindow"));

  Stop();
  Start();
  EXPECT_FLOAT_EQ(Music()->Volume(), 0.0f);  // silent from the first note
  window = SettingsWindow::Open();
  ASSERT_NE(window, nullptr);
  Frames(1);
  EXPECT_FALSE(window->GetToggleValue(window->tog_Music));
  EXPECT_TRUE(window->GetToggleValue(window->tog_Sound));
  Tap("SettingsWindow/tog_Sound");
  EXPECT_FLOAT_EQ(AudioTools::Instance().soundVolume, 0.0f);
  for (auto& s : AudioTools::Instance().soundList) EXPECT_FLOAT_EQ(s->Volume(), 0.0f);
  Tap("SettingsWindow/btn_Close");
  EXPECT_FALSE(Shown("SettingsWindow"));

  // Opened again: the same window, showing the settings as they are now.
  net::quillfen::AudioSettings::Instance().MusicOn(true);
  EXPECT_EQ(SettingsWindow::Open(), window);
  Frames(1);
  EXPECT_TRUE(Shown("SettingsWindow"));
  EXPECT_TRUE(window->GetToggleValue(window->tog_Music));
  EXPECT_FALSE(window->GetToggleValue(window->tog_Sound));
  EXPECT_EQ(menu_test::ReadText(SaveFolder() / "Settings.json"), R"({"music":true,"sound":false,"vibration":true,"language":""})");
}

TEST(SettingsWindowOpen, WithoutItsTemplateItSaysSoAndGivesNothing) {
  testing_support::TempDir empty;
  testing_support::TestApp app(empty.Path());
  RegisterSettingsComponents();
  engine::log::Capture log;
  EXPECT_EQ(SettingsWindow::Open(), nullptr);
  EXPECT_TRUE(log.Contains("Prefab/UI/SettingsWindow"));
}

}  // namespace
