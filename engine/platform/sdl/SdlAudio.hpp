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

namespace sdl {
struct LibraryFunctions;
}

class SdlAudio final : public AudioDevice {
 public:
  // Sounds keep time on the system clock until Open: they last their clip's
  // length, so the game behaves the same whether it is heard or not.
  SdlAudio();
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

  // The mixer's device opened (`mixer`) or could not be had (null). Opened,
  // the sounds started before it that are still going start on it under the
  // ids they have, paused if they were; without it they go on keeping time.
  // Only the first call counts.
  void Open(const sdl::LibraryFunctions* mixer);
  bool IsOpen() const { return open_; }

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
  SoundId PlayStreamed(const SoundClip& clip, bool loop, float volume, SoundId id);
  // Plays the clip on the mixer as sound `id`; 0 when it could not be started.
  SoundId Start(const SoundClip& clip, bool loop, float volume, SoundId id);
  bool IsStreamed(SoundId id) const { return id != 0 && id == music_.id; }
  void StopStreamed();
  int ChannelOf(SoundId id) const;  // -1 when the sound no longer owns a channel
  void DropUnused();

  const sdl::LibraryFunctions* mix_ = nullptr;
  bool open_ = false;
  bool waiting_ = true;                        // Open was not yet called
  std::unique_ptr<TimedAudio> timed_;          // stands in while the device is not open
  std::map<SoundId, SoundClip> waitingClips_;  // what was played while waiting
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
