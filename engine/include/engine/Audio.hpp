// Sound: the backend's audio device and sound sources on nodes.
//
//   auto* source = node->AddComponent<engine::SoundSource>();
//   source->Clip(engine::Resources().Load<engine::SoundClip>("Audio/SE/SE_UI_Button"));
//   source->Play();
//   ...
//   if (!source->IsPlaying()) engine::Destroy(source->GetNode());
//
// A source plays one clip at a time, once or looping, at a volume from 0 to 1.
// Sounds play in real time: pausing the game (time scale 0) does not stop them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Resources.hpp"

namespace engine {

// Names one started sound; 0 names nothing.
using SoundId = std::uint64_t;

// What a backend plays sound through. Ids of sounds that have finished or were
// stopped stay valid to ask about: they are simply no longer playing.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Starts the clip from its beginning; 0 when nothing could be started.
  virtual SoundId Play(const SoundClip& clip, bool loop, float volume) = 0;
  // True from Play until the clip ends (never, when looping) or Stop; false while paused.
  virtual bool IsPlaying(SoundId id) const = 0;
  virtual void Stop(SoundId id) = 0;
  virtual void Pause(SoundId id) = 0;
  // Continues a paused sound where it was.
  virtual void Resume(SoundId id) = 0;
  virtual void SetVolume(SoundId id, float volume) = 0;
  // Sounds started and not yet finished or stopped (paused ones included).
  virtual std::size_t ActiveCount() const = 0;
};

// A device that plays nothing but keeps time: a sound "plays" for its clip's
// length as measured by the given clock (seconds). The headless backend runs
// it on its virtual clock, so tests see sounds end exactly when they would.
class TimedAudio final : public AudioDevice {
 public:
  struct Voice {
    SoundId id = 0;
    std::string clip;  // resource path of the clip
    double seconds = 0;
    bool loop = false;
    float volume = 1;
    double startedAt = 0;
    double pausedAt = -1;  // < 0: not paused
    bool stopped = false;
  };

  explicit TimedAudio(std::function<double()> clock);

  SoundId Play(const SoundClip& clip, bool loop, float volume) override;
  bool IsPlaying(SoundId id) const override;
  void Stop(SoundId id) override;
  void Pause(SoundId id) override;
  void Resume(SoundId id) override;
  void SetVolume(SoundId id, float volume) override;
  std::size_t ActiveCount() const override;

  // Sounds not yet finished or stopped, oldest first (paused ones included).
  std::vector<Voice> Active() const;
  // The record of a sound, finished or not; null once it has been forgotten
  // (finished sounds are dropped as new ones start).
  const Voice* Find(SoundId id) const;
  // How many sounds Play has started since the device was made.
  std::size_t StartCount() const { return started_; }

 private:
  bool Running(const Voice& v, double now) const;
  Voice* Get(SoundId id);

  std::function<double()> clock_;
  std::vector<Voice> voices_;
  SoundId next_ = 1;
  std::size_t started_ = 0;
};

// A device for backends without sound: nothing ever plays.
class SilentAudio final : public AudioDevice {
 public:
  SoundId Play(const SoundClip&, bool, float) override { return 0; }
  bool IsPlaying(SoundId) const override { return false; }
  void Stop(SoundId) override {}
  void Pause(SoundId) override {}
  void Resume(SoundId) override {}
  void SetVolume(SoundId, float) override {}
  std::size_t ActiveCount() const override { return 0; }
};

// A sound source on a node. It plays through the running application's audio
// device; a source that is disabled or destroyed stops its sound.
class SoundSource final : public Component {
 public:
  const std::shared_ptr<SoundClip>& Clip() const { return clip_; }
  // Sets the clip for the next Play; a sound already playing goes on.
  void Clip(std::shared_ptr<SoundClip> clip) { clip_ = std::move(clip); }
  bool Loop() const { return loop_; }
  void Loop(bool loop) { loop_ = loop; }
  float Volume() const { return volume_; }
  // Clamped to [0, 1]; applies to the sound playing now as well.
  void Volume(float volume);

  // Starts the clip from its beginning, replacing what the source played.
  // Without a clip, or while the source is not active and enabled, it only stops.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool IsPlaying() const;
  // The device's id of the current sound (0: none).
  SoundId Sound() const { return sound_; }

 protected:
  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  std::shared_ptr<SoundClip> clip_;
  bool loop_ = false;
  float volume_ = 1;
  SoundId sound_ = 0;
};

// The running application's audio device.
AudioDevice& Audio();

}  // namespace engine
