// Sound on the desktop backend, with SDL's dummy audio driver (nothing is heard).
#if PARVELO_HAVE_SDL

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SdlTestWindow.hpp"
#include "engine/Application.hpp"
#include "engine/Audio.hpp"
#include "engine/Log.hpp"
#include "support/HeadlessApp.hpp"

namespace {

// Gives null when no window can be opened, so callers assert the result before they use it. The
// flag decides whether the platform may open an audio device at all. The shipped assets are
// mounted because the tests load real clips by their resource paths.
std::unique_ptr<engine::Application> OpenApp(bool audio) {
  auto config = sdl_testing::OffscreenConfig(270, 480);
  config.audio = audio;
  auto window = sdl_testing::OpenWindow(config);
  if (!window) return nullptr;
  engine::AppConfig app;
  app.assets = testing_support::ShippedAssets();
  return std::make_unique<engine::Application>(std::move(window), app);
}

TEST(SdlAudio, EveryShippedClipDecodesAndPlays) {
  auto app = OpenApp(true);
  ASSERT_TRUE(app);
  auto& sdl = static_cast<engine::SdlPlatform&>(app->GetPlatform());
  // Play also hands out ids before the device is open, so without this wait a nonzero id wouldn't
  // show that the clip could be decoded.
  ASSERT_TRUE(sdl.WaitForAudio());
  engine::log::Capture log;
  for (const char* path : {"Audio/BGM/BGM_block", "Audio/SE/SE_UI_Button", "Audio/SE/SE_updown",
                           "Audio/SE/baopiHit03", "Audio/SE/StageSuccess", "Audio/SE/StageFail"}) {
    auto clip = app->Resources().Load<engine::SoundClip>(path);
    ASSERT_TRUE(clip) << path;
    // Looped, so that even a very short clip can't run out between Play and the checks that
    // follow.
    engine::SoundId id = engine::Audio().Play(*clip, true, 0.5f);
    EXPECT_NE(id, 0u) << path;
    EXPECT_TRUE(engine::Audio().IsPlaying(id)) << path;
    engine::Audio().Pause(id);
    EXPECT_FALSE(engine::Audio().IsPlaying(id)) << path;
    engine::Audio().Resume(id);
    EXPECT_TRUE(engine::Audio().IsPlaying(id)) << path;
    // Stopped before the next clip starts, so no two sounds overlap and the stream is free each
    // time.
    engine::Audio().Stop(id);
    EXPECT_FALSE(engine::Audio().IsPlaying(id)) << path;
  }
  EXPECT_EQ(log.Count(engine::log::Level::Error), 0u);
  // Six clips were played and all of them looped, but only the music streamed. Looping and a free
  // stream are therefore not enough to make a short effect stream.
  EXPECT_EQ(sdl.Sound().DecodedClips(), 5u) << "the looping music streams, the rest is decoded";
}

TEST(SdlAudio, TwoMusicLoopsAtOnceStreamOneAndDecodeTheOther) {
  auto app = OpenApp(true);
  ASSERT_TRUE(app);
  auto& sdl = static_cast<engine::SdlPlatform&>(app->GetPlatform());
  ASSERT_TRUE(sdl.WaitForAudio());
  auto clip = app->Resources().Load<engine::SoundClip>("Audio/BGM/BGM_block");
  ASSERT_TRUE(clip);
  // A fade from one music to the next overlaps them for a moment.
  engine::SoundId first = engine::Audio().Play(*clip, true, 1.0f);
  // The same clip while the first loop holds the only stream. It has to be decoded instead, which
  // is the single decoded clip counted below, and it gets an id of its own so that each loop can
  // be stopped alone.
  engine::SoundId second = engine::Audio().Play(*clip, true, 0.2f);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(engine::Audio().IsPlaying(first));
  EXPECT_TRUE(engine::Audio().IsPlaying(second));
  EXPECT_EQ(sdl.Sound().DecodedClips(), 1u);
  EXPECT_EQ(engine::Audio().ActiveCount(), 2u);
  engine::Audio().Stop(first);
  EXPECT_FALSE(engine::Audio().IsPlaying(first));
  // Stopping one loop must not touch the other, although both come from the same clip object.
  EXPECT_TRUE(engine::Audio().IsPlaying(second));
  // The stream is free again: the next loop streams.
  engine::SoundId third = engine::Audio().Play(*clip, true, 1.0f);
  EXPECT_TRUE(engine::Audio().IsPlaying(third));
  // The second and the third loop; the stopped first one no longer counts.
  EXPECT_EQ(engine::Audio().ActiveCount(), 2u);
}

TEST(SdlAudio, AClipThatCannotBeDecodedIsReportedOnceAndPlaysNothing) {
  auto app = OpenApp(true);
  ASSERT_TRUE(app);
  ASSERT_TRUE(static_cast<engine::SdlPlatform&>(app->GetPlatform()).WaitForAudio());
  engine::log::Capture log;
  // It has a length of 1 s but bytes that are no sound. The length alone must not make it count as
  // playing.
  engine::SoundClip broken(1.0, std::make_shared<const std::string>("RIFF not really a sound"));
  EXPECT_EQ(engine::Audio().Play(broken, false, 1), 0u);
  // The second try fails like the first, with id 0 for "no sound", but adds no second error to the
  // log.
  EXPECT_EQ(engine::Audio().Play(broken, false, 1), 0u);
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
}

// The device opens after the first frame is shown: what the game started
// before goes on there as the game left it.
TEST(SdlAudio, SoundsStartedBeforeTheDeviceOpensGoOnAsTheyWereLeft) {
  auto app = OpenApp(true);
  ASSERT_TRUE(app);
  auto& sdl = static_cast<engine::SdlPlatform&>(app->GetPlatform());
  EXPECT_FALSE(sdl.AudioOpen()) << "not before the first frame";
  auto music = app->Resources().Load<engine::SoundClip>("Audio/BGM/BGM_block");
  auto click = app->Resources().Load<engine::SoundClip>("Audio/SE/SE_UI_Button");
  auto success = app->Resources().Load<engine::SoundClip>("Audio/SE/StageSuccess");
  ASSERT_TRUE(music && click && success);
  engine::AudioDevice& audio = engine::Audio();
  engine::SoundId loop = audio.Play(*music, true, 0.4f);
  // Looped as well, so it can't come to its end while the device opens.
  engine::SoundId paused = audio.Play(*success, true, 1);
  engine::SoundId stopped = audio.Play(*click, false, 1);
  // Ids are valid before there is a device, and the game may keep them: the same ids are used
  // after the opening.
  ASSERT_TRUE(loop && paused && stopped);
  audio.Pause(paused);
  audio.Stop(stopped);
  // A paused sound is still active, a stopped one isn't.
  EXPECT_EQ(audio.ActiveCount(), 2u);
  // One frame is enough, as the device opens once the first has been shown.
  app->Run(1);
  ASSERT_TRUE(sdl.WaitForAudio());
  EXPECT_TRUE(audio.IsPlaying(loop));
  EXPECT_FALSE(audio.IsPlaying(paused));
  EXPECT_FALSE(audio.IsPlaying(stopped));
  EXPECT_EQ(audio.ActiveCount(), 2u);
  EXPECT_EQ(sdl.Sound().DecodedClips(), 1u) << "the music streams, the paused loop is decoded";
  audio.Resume(paused);
  EXPECT_TRUE(audio.IsPlaying(paused));
  // A sound started on the open device must not reuse an id given out earlier, not even the
  // stopped one's, or an old handle would control the new sound.
  engine::SoundId later = audio.Play(*click, false, 1);
  EXPECT_NE(later, 0u);
  EXPECT_NE(later, loop);
  EXPECT_NE(later, paused);
  EXPECT_NE(later, stopped);
}

TEST(SdlAudio, WithoutADeviceSoundsStillLastTheirLength) {
  auto app = OpenApp(false);
  ASSERT_TRUE(app);
  // A minute is far longer than the test takes, so the sound can't end before Stop is called.
  engine::SoundClip clip(60.0);  // no bytes at all: nothing to decode, only a length
  engine::SoundId id = engine::Audio().Play(clip, false, 1);
  EXPECT_TRUE(engine::Audio().IsPlaying(id));
  engine::Audio().Stop(id);
  EXPECT_FALSE(engine::Audio().IsPlaying(id));
}

}  // namespace

#endif
