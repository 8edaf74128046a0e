// The sound player (AudioTools), the game's sound manager (AudioMgr), the
// player's sound switches, and the clips the game ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessPlatform.hpp"
#include "SoundFixtures.hpp"
#include "engine/Application.hpp"
#include "engine/Audio.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/AudioTools.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "framework/SingletonBase.hpp"
#include "support/TestApp.hpp"

using net::quillfen::AudioMgr;
using net::quillfen::AudioSettings;
using net::quillfen::AudioTools;
using net::quillfen::BGM;
using net::quillfen::SE;

namespace {

class AudioToolsTest : public ::testing::Test {
 protected:
  AudioToolsTest() {
    using sound_fixtures::Wav;
    for (auto [path, seconds] : {std::pair{"Audio/SE/Click.wav", 0.1},
                                 {"Audio/SE/SE_UI_Button.wav", 0.1},
                                 {"Audio/SE/Warning.wav", 0.3},
                                 {"Audio/SE/Hum.wav", 0.5},
                                 {"Audio/BGM/BGM_block.wav", 2.0},
                                 {"Audio/BGM/BGM_main.wav", 3.0}})
      testing_support::WriteFile(assets.Path(), path, Wav(seconds));
    app = std::make_unique<testing_support::TestApp>(assets.Path());
  }
  AudioTools& Tools() { return AudioTools::Instance(); }
  engine::TimedAudio& Device() { return app->Platform().Audio(); }
  // Live sources on the effect node (destroyed ones are gone at the end of a frame).
  std::size_t SourcesOnSoundNode() {
    engine::Node* sound = app->App().GetScene().FindAny("Sound");
    return sound ? sound->GetComponents<engine::SoundSource>().size() : 0;
  }
  engine::SoundSource* Music() { return Tools().bgMusicAudioSource.Get(); }

  testing_support::TempDir assets;
  std::unique_ptr<testing_support::TestApp> app;
};

TEST_F(AudioToolsTest, EachEffectIsRemovedInTheFrameAfterItFinishes) {
  Tools().PlaySoundFromResource("Click");
  Tools().PlaySoundFromResource("Click");  // twice in one frame: two sources
  Tools().PlaySoundFromResource("Hum");
  EXPECT_EQ(Tools().soundList.size(), 3u);
  EXPECT_EQ(SourcesOnSoundNode(), 3u);
  EXPECT_EQ(Device().ActiveCount(), 3u);

  app->Frames(6);  // 0.083 s: everything still plays
  EXPECT_EQ(Tools().soundList.size(), 3u);
  app->Frames(2);  // 0.117 s: both clicks have ended
  EXPECT_EQ(Tools().soundList.size(), 1u);
  EXPECT_EQ(SourcesOnSoundNode(), 1u);
  app->Seconds(0.4);
  EXPECT_TRUE(Tools().soundList.empty());
  EXPECT_EQ(SourcesOnSoundNode(), 0u);
}

// The sound player outlives an application where several run in turn (tests,
// tools): each of them removes its finished effects.
TEST(AudioToolsAcrossApplications, FinishedEffectsAreRemovedInEachApplication) {
  testing_support::FreshSingletons fresh;
  testing_support::TempDir assets;
  testing_support::WriteFile(assets.Path(), "Audio/SE/Click.wav", sound_fixtures::Wav(0.1));
  for (int run = 1; run <= 2; ++run) {
    testing_support::HeadlessApp app(assets.Path());
    AudioTools::Instance().PlaySoundFromResource("Click");
    EXPECT_EQ(AudioTools::Instance().soundList.size(), 1u) << "application " << run;
    app.Seconds(0.2);
    EXPECT_TRUE(AudioTools::Instance().soundList.empty()) << "application " << run;
  }
}

TEST_F(AudioToolsTest, ALoopingEffectStaysUntilItIsStopped) {
  engine::SoundSource* got = nullptr;
  Tools().PlaySoundFromResource("Click", true, [&](engine::SoundSource* s) { got = s; });
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->Loop());
  EXPECT_TRUE(got->IsPlaying());
  app->Seconds(2);
  ASSERT_EQ(Tools().soundList.size(), 1u);
  EXPECT_EQ(Tools().soundList[0].Get(), got);

  // A source the player did not make is left alone.
  auto* other = engine::Node::Create("Other")->AddComponent<engine::SoundSource>();
  Tools().StopAudioSource(other);
  app->Frames(1);
  EXPECT_FALSE(other->IsDestroyed());

  Tools().StopAudioSource(got);
  EXPECT_TRUE(Tools().soundList.empty());
  EXPECT_EQ(Device().ActiveCount(), 0u);
  app->Frames(1);
  EXPECT_EQ(SourcesOnSoundNode(), 0u);
}

TEST_F(AudioToolsTest, AMissingEffectPlaysNothingAndSaysNothing) {
  engine::log::Capture log;
  bool called = false;
  Tools().PlaySoundFromResource("Nope", false, [&](engine::SoundSource*) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_TRUE(Tools().soundList.empty());
  EXPECT_EQ(Tools().PlaySound(nullptr), nullptr);
  EXPECT_EQ(Device().StartCount(), 0u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioToolsTest, TheEffectNodeComesBackAfterItWasDestroyed) {
  Tools().PlaySoundFromResource("Hum", true);
  app->App().GetScene().FindAny("Sound")->Destroy();
  app->Frames(2);  // gone at the end of the first frame, dropped from the list in the next
  EXPECT_TRUE(Tools().soundList.empty());
  EXPECT_EQ(Device().ActiveCount(), 0u);
  Tools().PlaySoundFromResource("Click");
  EXPECT_EQ(SourcesOnSoundNode(), 1u);
  EXPECT_EQ(Device().ActiveCount(), 1u);
}

TEST_F(AudioToolsTest, EffectVolumeReachesLiveAndLaterEffects) {
  Tools().PlaySoundFromResource("Hum", true);
  Tools().ChangeSoundVolume(0.5f);
  engine::SoundSource* later =
      Tools().PlaySound(engine::Resources().Load<engine::SoundClip>("Audio/SE/Click"));
  ASSERT_NE(later, nullptr);
  for (auto& s : Tools().soundList) {
    EXPECT_FLOAT_EQ(s->Volume(), 0.5f);
    EXPECT_FLOAT_EQ(Device().Find(s->Sound())->volume, 0.5f);
  }
}

TEST_F(AudioToolsTest, ANewTrackReplacesTheMusicOnTheSameSource) {
  AudioMgr::Instance().PlayBGM(BGM::BGM_block);
  engine::SoundSource* music = Music();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->GetNode()->Name(), "BGMusicAudioSource");
  EXPECT_TRUE(music->Loop());
  EXPECT_EQ(music->Clip()->Path(), "Audio/BGM/BGM_block");
  app->Seconds(5);  // a 2-second track, looping
  EXPECT_TRUE(music->IsPlaying());

  Tools().ChangeBgMusicVolume(0.3f);
  EXPECT_FLOAT_EQ(music->Volume(), 0.3f);
  Tools().PlayBackgroundMusicFromResource("BGM_main");
  EXPECT_EQ(Music(), music);
  EXPECT_EQ(music->Clip()->Path(), "Audio/BGM/BGM_main");
  EXPECT_FLOAT_EQ(Device().Find(music->Sound())->volume, 0.3f);
  EXPECT_EQ(Device().ActiveCount(), 1u);  // the first track stopped

  Tools().PauseBackgroundMusic();
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_EQ(Device().ActiveCount(), 1u);
  Tools().StopBackgroundMusic();
  EXPECT_EQ(Device().ActiveCount(), 0u);

  // A track that does not exist leaves the source silent, and says nothing.
  engine::log::Capture log;
  AudioMgr::Instance().PlayBGM(BGM::BGM_fight);
  EXPECT_EQ(Music(), music);
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(app->App().GetScene().FindAny("BGMusicAudioSource"), music->GetNode());
}

TEST_F(AudioToolsTest, EffectsByValue) {
  struct Case {
    SE effect;
    std::size_t sources;
    bool logsWarning;
  } cases[] = {{SE::None, 0, false},
               {SE::Warning, 1, true},
               {SE::SE_UI_Button, 1, false},
               {SE::StageFail, 0, false} /* no such file in this set */};
  for (const auto& c : cases) {
    engine::log::Capture log;
    std::size_t before = Device().StartCount();
    AudioMgr::Instance().PlaySE(c.effect);
    EXPECT_EQ(Device().StartCount() - before, c.sources) << static_cast<int>(c.effect);
    EXPECT_EQ(log.Contains("Warning"), c.logsWarning) << static_cast<int>(c.effect);
  }
  ASSERT_EQ(Tools().soundList.size(), 2u);
  EXPECT_EQ(Tools().soundList[0]->Clip()->Path(), "Audio/SE/Warning");
}

TEST_F(AudioToolsTest, BaseMusicFadesUnderTheStageMusic) {
  AudioMgr& mgr = AudioMgr::Instance();
  mgr.PlayBGM(BGM::BGM_block);  // no base music yet: the fade has nothing to do
  app->Seconds(1.5);
  mgr.PlayBGMBase(BGM::BGM_main);
  ASSERT_NE(mgr.baseBGMAudioSource.Get(), nullptr);
  EXPECT_FALSE(mgr.baseBGMAudioSource->IsPlaying());  // the clip comes in a later frame
  app->Frames(2);
  engine::SoundSource* base = mgr.baseBGMAudioSource.Get();
  EXPECT_TRUE(base->IsPlaying());
  EXPECT_TRUE(base->Loop());
  EXPECT_EQ(base->GetNode()->Name(), "Sound");
  EXPECT_FLOAT_EQ(base->Volume(), 1.0f);

  mgr.PlayBGM(BGM::BGM_block);
  app->Seconds(0.5);
  EXPECT_LT(base->Volume(), 1.0f);
  EXPECT_GT(base->Volume(), 0.1f);
  app->Seconds(0.6);
  EXPECT_FLOAT_EQ(base->Volume(), 0.1f);

  mgr.StopBGM();
  EXPECT_FALSE(Music()->IsPlaying());
  app->Seconds(0.9);
  EXPECT_FLOAT_EQ(base->Volume(), 1.0f);

  mgr.CloseBGMBaseVolume();
  app->Seconds(0.3);
  EXPECT_FLOAT_EQ(base->Volume(), 0.0f);
  mgr.OpenBGMBaseVolume();
  app->Frames(1);  // back at full volume at once
  EXPECT_FLOAT_EQ(base->Volume(), 1.0f);

  // Stage music that stops right after it started: the base music ends up at
  // full volume, not where the longer first fade would have left it.
  mgr.PlayBGM(BGM::BGM_block);
  mgr.StopBGM();
  app->Seconds(1.5);
  EXPECT_FLOAT_EQ(base->Volume(), 1.0f);
}

// The clips the game plays exist and are of a sensible length.
TEST(ShippedSounds, TheGameHasEveryClipItPlays) {
  testing_support::TestApp app;
  struct Case {
    const char* path;
    double least, most;
  } cases[] = {
      {"Audio/BGM/BGM_block", 30, 120},  // a loop of at least half a minute
      {"Audio/SE/SE_UI_Button", 0.02, 0.5}, {"Audio/SE/SE_updown", 0.05, 1},
      {"Audio/SE/baopiHit03", 0.05, 1.5},   {"Audio/SE/StageSuccess", 0.5, 4},
      {"Audio/SE/StageFail", 0.5, 4},
  };
  for (const auto& c : cases) {
    auto clip = net::quillfen::ResourceLoadTools::Instance().Load<engine::SoundClip>(c.path);
    ASSERT_NE(clip, nullptr) << c.path;
    EXPECT_GE(clip->Seconds(), c.least) << c.path;
    EXPECT_LE(clip->Seconds(), c.most) << c.path;
  }
}

// ---- the player's switches, across runs of the game ----

class AudioSettingsTest : public ::testing::Test {
 protected:
  // One run of the game on the same data directory.
  struct Run {
    explicit Run(const std::filesystem::path& data) {
      net::quillfen::SingletonRegistry::ResetAll();
      engine::AppConfig config;
      config.assets = testing_support::ShippedAssets();
      config.dataDir = data;
      app = std::make_unique<engine::Application>(std::make_unique<engine::HeadlessPlatform>(),
                                                  config);
    }
    ~Run() {
      app.reset();
      net::quillfen::SingletonRegistry::ResetAll();
    }
    std::unique_ptr<engine::Application> app;
  };

  AudioSettingsTest() { engine::log::SetStderr(false); }
  std::filesystem::path File() const { return data.Path() / "Datas" / "Settings.json"; }
  std::string Read(const std::filesystem::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  testing_support::TempDir data;
};

TEST_F(AudioSettingsTest, SwitchesAreRememberedAndHoldFromTheFirstSound) {
  {
    Run run(data.Path());
    EXPECT_TRUE(AudioSettings::Instance().MusicOn());
    AudioMgr::Instance().PlayBGM(BGM::BGM_block);
    AudioSettings::Instance().MusicOn(false);  // the music falls silent at once
    EXPECT_FLOAT_EQ(AudioTools::Instance().bgMusicAudioSource->Volume(), 0.0f);
    EXPECT_EQ(Read(File()), R"({"music":false,"sound":true,"vibration":true,"language":""})");
  }
  {
    Run run(data.Path());
    AudioMgr::Instance().PlayBGM(BGM::BGM_block);
    AudioMgr::Instance().PlaySE("SE_UI_Button");
    EXPECT_FLOAT_EQ(AudioTools::Instance().bgMusicAudioSource->Volume(), 0.0f);
    EXPECT_FLOAT_EQ(AudioTools::Instance().soundList.at(0)->Volume(), 1.0f);
    AudioSettings::Instance().SoundOn(false);
    AudioSettings::Instance().MusicOn(true);
    EXPECT_FLOAT_EQ(AudioTools::Instance().soundList.at(0)->Volume(), 0.0f);
    EXPECT_FLOAT_EQ(AudioTools::Instance().bgMusicAudioSource->Volume(), 1.0f);
  }
  {
    Run run(data.Path());
    EXPECT_TRUE(AudioSettings::Instance().MusicOn());
    EXPECT_FALSE(AudioSettings::Instance().SoundOn());
  }
}

TEST_F(AudioSettingsTest, VibrationIsFeltOnlyWhileOnAndIsRemembered) {
  {
    Run run(data.Path());
    auto& platform = dynamic_cast<engine::HeadlessPlatform&>(run.app->GetPlatform());
    EXPECT_TRUE(AudioSettings::Instance().VibrationOn());
    AudioSettings::Instance().Vibrate(15);
    AudioSettings::Instance().VibrationOn(false);
    AudioSettings::Instance().Vibrate(120);
    EXPECT_EQ(platform.Vibrations(), std::vector<int>{15});
    EXPECT_EQ(Read(File()), R"({"music":true,"sound":true,"vibration":false,"language":""})");
  }
  {
    Run run(data.Path());
    EXPECT_FALSE(AudioSettings::Instance().VibrationOn());
  }
  // A file written before the switch existed keeps it on without a word; a bad value
  // alone is put back to on, and the other members are kept.
  struct Case {
    const char* text;
    bool repaired;
  } cases[] = {{R"({"music":false,"sound":true,"language":"zh"})", false},
               {R"({"music":false,"sound":true,"vibration":"no","language":"zh"})", true}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(data.Path() / "Datas");
    testing_support::WriteFile(data.Path(), "Datas/Settings.json", c.text);
    engine::log::Capture log;
    Run run(data.Path());
    EXPECT_TRUE(AudioSettings::Instance().VibrationOn()) << c.text;
    EXPECT_FALSE(AudioSettings::Instance().MusicOn()) << c.text;
    EXPECT_EQ(AudioSettings::Instance().Language(), "zh") << c.text;
    EXPECT_EQ(log.Contains("vibration"), c.repaired) << c.text;
    EXPECT_EQ(std::filesystem::exists(data.Path() / "Datas" / "Settings.json.damaged-1"),
              c.repaired)
        << c.text;
  }
}

TEST_F(AudioSettingsTest, ADamagedFileIsReportedAndKeptAside) {
  struct Case {
    const char* text;
    const char* place;  // what the error names besides the file
  } cases[] = {
      {"{\"music\": fals", "line 1"}, {R"({"music": "off"})", "music"}, {"[true]", "object"}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(data.Path() / "Datas");
    testing_support::WriteFile(data.Path(), "Datas/Settings.json", c.text);
    Run run(data.Path());
    engine::log::Capture log;
    EXPECT_TRUE(AudioSettings::Instance().MusicOn()) << c.text;
    ASSERT_EQ(log.Count(engine::log::Level::Error), 2u) << c.text;
    EXPECT_NE(log.Lines()[0].text.find(File().string()), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find(c.place), std::string::npos) << log.Lines()[0].text;
    // The damaged text is kept; the next change writes a fresh file beside it.
    EXPECT_EQ(Read(data.Path() / "Datas" / "Settings.json.damaged-1"), c.text);
    AudioSettings::Instance().SoundOn(false);
    EXPECT_EQ(Read(File()), R"({"music":true,"sound":false,"vibration":true,"language":""})");
  }
}

}  // namespace
