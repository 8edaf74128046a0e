// The headless audio device (sounds last their length in virtual time) and
// sound sources on nodes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Audio.hpp"
#include "engine/Node.hpp"
#include "support/HeadlessApp.hpp"

namespace {

class AudioDeviceTest : public ::testing::Test {
 protected:
  engine::TimedAudio& Audio() { return app.Platform().Audio(); }
  static std::shared_ptr<engine::SoundClip> Clip(double seconds) {
    return std::make_shared<engine::SoundClip>(seconds);
  }

  testing_support::HeadlessApp app;
};

TEST_F(AudioDeviceTest, ASoundPlaysForItsClipsLengthInVirtualTime) {
  auto half = Clip(0.5);
  engine::SoundId once = Audio().Play(*half, false, 1);
  engine::SoundId looped = Audio().Play(*half, true, 1);
  engine::SoundId unknown =
      Audio().Play(*Clip(0), false, 1);  // a file whose length could not be told
  EXPECT_TRUE(Audio().IsPlaying(once));
  EXPECT_FALSE(Audio().IsPlaying(unknown));

  app.Frames(28);  // 0.45 s
  EXPECT_TRUE(Audio().IsPlaying(once));
  app.Frames(4);  // 0.52 s
  EXPECT_FALSE(Audio().IsPlaying(once));
  app.Seconds(3);
  EXPECT_TRUE(Audio().IsPlaying(looped));
  EXPECT_EQ(Audio().ActiveCount(), 1u);

  // Game time stopped (pause window): sounds go on all the same.
  app.App().TimeScale(0);
  engine::SoundId paused = Audio().Play(*half, false, 1);
  app.Frames(40);
  EXPECT_FALSE(Audio().IsPlaying(paused));
}

TEST_F(AudioDeviceTest, APausedSoundKeepsWhatIsLeftOfIt) {
  engine::SoundId id = Audio().Play(*Clip(1.0), false, 1);
  app.Frames(15);  // 0.25 s played
  Audio().Pause(id);
  EXPECT_FALSE(Audio().IsPlaying(id));
  app.Seconds(2);
  EXPECT_EQ(Audio().ActiveCount(), 1u);  // paused, not finished
  Audio().Resume(id);
  EXPECT_TRUE(Audio().IsPlaying(id));
  app.Frames(40);  // 0.67 s of the 0.75 s left
  EXPECT_TRUE(Audio().IsPlaying(id));
  app.Frames(8);
  EXPECT_FALSE(Audio().IsPlaying(id));
}

TEST_F(AudioDeviceTest, StoppedAndUnknownSoundsAreNotPlaying) {
  engine::SoundId id = Audio().Play(*Clip(5), true, 2.5f);
  ASSERT_NE(Audio().Find(id), nullptr);
  EXPECT_FLOAT_EQ(Audio().Find(id)->volume, 1.0f);  // clamped
  Audio().Stop(id);
  EXPECT_FALSE(Audio().IsPlaying(id));
  Audio().Resume(id);
  EXPECT_FALSE(Audio().IsPlaying(id));
  EXPECT_FALSE(Audio().IsPlaying(0));
  EXPECT_FALSE(Audio().IsPlaying(12345));
  Audio().Stop(12345);  // harmless
  EXPECT_EQ(Audio().ActiveCount(), 0u);
}

TEST_F(AudioDeviceTest, ASourcePlaysOneSoundAtATimeAndFallsSilentWhenItGoes) {
  auto* node = engine::Node::Create("Speaker");
  auto* source = node->AddComponent<engine::SoundSource>();
  source->Play();  // no clip: nothing
  EXPECT_EQ(Audio().StartCount(), 0u);

  source->Clip(Clip(10));
  source->Loop(true);
  source->Volume(0.4f);
  source->Play();
  engine::SoundId first = source->Sound();
  source->Play();  // starts over: the first sound stops
  EXPECT_FALSE(Audio().IsPlaying(first));
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(Audio().ActiveCount(), 1u);

  source->Volume(0.8f);  // reaches the sound already playing
  EXPECT_FLOAT_EQ(Audio().Find(source->Sound())->volume, 0.8f);

  node->SetActive(false);
  EXPECT_EQ(Audio().ActiveCount(), 0u);
  node->SetActive(true);
  source->Play();
  EXPECT_EQ(Audio().ActiveCount(), 1u);
  node->Destroy();
  app.Frames(1);
  EXPECT_EQ(Audio().ActiveCount(), 0u);

  // A source on an inactive node does not start.
  auto* hidden = engine::Node::Create("Hidden");
  hidden->SetActive(false);
  auto* quiet = hidden->AddComponent<engine::SoundSource>();
  quiet->Clip(Clip(1));
  quiet->Play();
  EXPECT_FALSE(quiet->IsPlaying());
}

}  // namespace
