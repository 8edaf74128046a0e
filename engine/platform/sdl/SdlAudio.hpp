// Sound on the desktop through SDL_mixer: every clip is decoded once into a
// mixer chunk and played on a mixer channel. A looping compressed clip (the
// background music) is streamed instead, on the mixer's one music stream, so it
// starts at once rather than after decoding the whole track.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Audio.hpp"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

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
  // Streams the clip on the music stream when it is free; 0 when the clip is not
  // for streaming or the stream is taken.
  SoundId PlayStreamed(const SoundClip& clip, bool loop, float volume);
  bool IsStreamed(SoundId id) const { return id != 0 && id == music_.id; }
  void StopStreamed();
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
  struct Streamed {
    SoundId id = 0;
    Mix_Music* music = nullptr;
    std::shared_ptr<const std::string> bytes;  // the stream reads from these
    bool paused = false;                       // by Pause (not by the app pause)
  } music_;
};

}  // namespace engine
