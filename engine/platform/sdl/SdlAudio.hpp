// Sound on the desktop through SDL_mixer: every clip is decoded once into a
// mixer chunk and played on a mixer channel.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Audio.hpp"

struct Mix_Chunk;

namespace engine {

class SdlAudio final : public AudioDevice {
 public:
  // `open`: whether the mixer's device could be opened. Without it nothing is
  // heard, but sounds still last their clip's length on the system clock, so
  // the game behaves the same.
  explicit SdlAudio(bool open);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  SoundId Play(const SoundClip& clip, bool loop, float volume) override;
  bool IsPlaying(SoundId id) const override;
  void Stop(SoundId id) override;
  void Pause(SoundId id) override;
  void Resume(SoundId id) override;
  void SetVolume(SoundId id, float volume) override;
  std::size_t ActiveCount() const override;

  // The application went to the background (true) or came back: everything
  // falls silent, and what was playing goes on afterwards.
  void SetAppPaused(bool paused);
  std::size_t DecodedClips() const { return chunks_.size(); }

 private:
  struct Decoded {
    std::weak_ptr<const std::string> bytes;  // the clip's file; expired: the clip is gone
    Mix_Chunk* chunk = nullptr;
  };
  Mix_Chunk* ChunkOf(const SoundClip& clip);
  int ChannelOf(SoundId id) const;  // -1 when the sound no longer owns a channel
  void DropUnused();

  bool open_;
  std::unique_ptr<TimedAudio> timed_;  // stands in when the device is closed
  std::map<const std::string*, Decoded> chunks_;
  std::set<std::string> failed_;     // clips that could not be decoded (reported once)
  std::vector<SoundId> owner_;       // channel -> the sound it plays
  std::map<SoundId, int> channels_;  // sound -> its channel
  std::set<int> paused_;             // channels paused by Pause (not by the app pause)
  bool appPaused_ = false;
  SoundId next_ = 1;
};

}  // namespace engine
