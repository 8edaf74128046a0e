#include "SdlAudio.hpp"

#include "SdlLibraries.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.hpp"
#include "engine/Math.hpp"

namespace engine {

namespace {
constexpr int kFirstChannels = 16;
constexpr int kMostChannels = 64;

int MixVolume(float volume) {
  return static_cast<int>(std::lround(Clamp01(volume) * MIX_MAX_VOLUME));
}
}  // namespace

SdlAudio::SdlAudio() {
  auto start = std::chrono::steady_clock::now();
  timed_ = std::make_unique<TimedAudio>([start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  });
}

void SdlAudio::Open(const sdl::LibraryFunctions* mixer) {
  if (!waiting_) return;
  waiting_ = false;
  auto clips = std::move(waitingClips_);
  if (!mixer) return;  // no device: sounds go on keeping time
  mix_ = mixer;
  // Set before the loop below, so that its Pause acts on the mixer and not on timed_.
  open_ = true;
  // Sized by the count the mixer really gave, which may be less than was asked for.
  owner_.assign(static_cast<std::size_t>(mix_->Mix_AllocateChannels(kFirstChannels)), 0);
  // What was started meanwhile starts now, under the same ids, as it stands.
  for (const TimedAudio::Voice& v : timed_->Active()) {
    next_ = std::max(next_, v.id + 1);
    auto clip = clips.find(v.id);
    if (clip == clips.end()) continue;
    // Start begins the clip from its beginning; a failed start gives 0, and there is then nothing
    // to pause.
    if (Start(clip->second, v.loop, v.volume, v.id) && v.pausedAt >= 0) Pause(v.id);
  }
  // Counts sounds that have already ended too, so no id is given twice: after ids 1 to 3, next_ is
  // 4 even if 3 is over.
  for (const auto& [id, clip] : clips) next_ = std::max(next_, id + 1);
  timed_.reset();
}

SdlAudio::~SdlAudio() {
  if (!open_) return;
  StopStreamed();
  mix_->Mix_HaltChannel(-1);
  for (auto& [key, d] : chunks_) mix_->Mix_FreeChunk(d.chunk);
}

// Chunks are found by the address of the clip's bytes, so clips sharing the same bytes share one
// chunk.
Mix_Chunk* SdlAudio::ChunkOf(const SoundClip& clip) {
  const auto& bytes = clip.Bytes();
  if (!bytes || bytes->empty()) return nullptr;
  if (auto it = chunks_.find(bytes.get()); it != chunks_.end()) {
    if (!it->second.bytes.expired()) return it->second.chunk;
    // The old clip is gone and its bytes' address is in use again: decode anew.
    mix_->Mix_FreeChunk(it->second.chunk);
    chunks_.erase(it);
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  // The 1 makes the mixer close rw itself, also when decoding fails.
  Mix_Chunk* chunk = rw ? mix_->Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    if (failed_.insert(clip.Path()).second)
      log::Error("audio: cannot decode the sound " + clip.File().generic_string() + ": " +
                 SDL_GetError());
    return nullptr;
  }
  chunks_[bytes.get()] = Decoded{bytes, chunk};
  return chunk;
}

void SdlAudio::DropUnused() {
  // Chunks of clips nobody holds any more, once no channel plays them.
  for (auto it = chunks_.begin(); it != chunks_.end();) {
    bool inUse = !it->second.bytes.expired();
    // A channel may outlive its clip. Mix_GetChunk can still name a chunk that has finished, so
    // Mix_Playing is asked as well.
    for (int ch = 0; !inUse && ch < static_cast<int>(owner_.size()); ++ch)
      inUse = mix_->Mix_Playing(ch) && mix_->Mix_GetChunk(ch) == it->second.chunk;
    if (inUse) {
      ++it;
      continue;
    }
    mix_->Mix_FreeChunk(it->second.chunk);
    it = chunks_.erase(it);
  }
}

void SdlAudio::StopStreamed() {
  if (!music_.music) return;
  // The music is freed before music_ is reset, because the reset lets go of the bytes the stream
  // reads.
  mix_->Mix_HaltMusic();
  mix_->Mix_FreeMusic(music_.music);
  music_ = {};
}

SoundId SdlAudio::PlayStreamed(const SoundClip& clip, bool loop, float volume, SoundId id) {
  const auto& bytes = clip.Bytes();
  const std::string ext = clip.File().extension().string();
  if (!loop || !bytes || bytes->empty() || (ext != ".ogg" && ext != ".OGG")) return 0;
  if (music_.music) {
    // A paused track still counts as playing here and keeps the stream.
    if (mix_->Mix_PlayingMusic()) return 0;  // taken: this one is decoded and mixed instead
    StopStreamed();
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  Mix_Music* music = rw ? mix_->Mix_LoadMUS_RW(rw, 1) : nullptr;
  if (!music) return 0;  // left to the chunk path, which reports what is wrong
  if (mix_->Mix_PlayMusic(music, -1) != 0) {
    mix_->Mix_FreeMusic(music);
    return 0;
  }
  mix_->Mix_VolumeMusic(MixVolume(volume));
  // music_.paused stays false, so the end of the application's pause starts this track.
  if (appPaused_) mix_->Mix_PauseMusic();
  music_ = {id, music, bytes, false};
  return music_.id;
}

SoundId SdlAudio::Play(const SoundClip& clip, bool loop, float volume) {
  if (!open_) {
    SoundId id = timed_->Play(clip, loop, volume);
    if (id && waiting_) waitingClips_.emplace(id, clip);
    return id;
  }
  // The id is spent even when Start fails, which leaves a gap.
  return Start(clip, loop, volume, next_++);
}

SoundId SdlAudio::Start(const SoundClip& clip, bool loop, float volume, SoundId id) {
  if (PlayStreamed(clip, loop, volume, id)) return id;
  DropUnused();
  Mix_Chunk* chunk = ChunkOf(clip);
  if (!chunk) return 0;
  int channel = mix_->Mix_PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
  if (channel < 0 && static_cast<int>(owner_.size()) < kMostChannels) {
    // Every channel is busy: open more.
    int more = std::min(static_cast<int>(owner_.size()) * 2, kMostChannels);
    // Doubles up to the cap, 16 to 32 to 64; new entries are 0, owned by no sound.
    owner_.resize(static_cast<std::size_t>(mix_->Mix_AllocateChannels(more)), 0);
    channel = mix_->Mix_PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
  }
  // Still no free channel: the new sound is given up rather than an older one cut off.
  if (channel < 0) return 0;
  mix_->Mix_Volume(channel, MixVolume(volume));
  if (appPaused_) mix_->Mix_Pause(channel);
  // A mark left by the channel's earlier sound would make this one read as paused.
  paused_.erase(channel);
  // A sound that ends by itself keeps its entries until its channel is reused; they go here.
  if (SoundId old = owner_[static_cast<std::size_t>(channel)]) channels_.erase(old);
  owner_[static_cast<std::size_t>(channel)] = id;
  channels_[id] = channel;
  return id;
}

// Both maps must agree on the id. A finished sound may still have its channel, so IsPlaying and
// Pause also ask Mix_Playing.
int SdlAudio::ChannelOf(SoundId id) const {
  auto it = channels_.find(id);
  if (it == channels_.end()) return -1;
  int ch = it->second;
  return ch < static_cast<int>(owner_.size()) && owner_[static_cast<std::size_t>(ch)] == id ? ch
                                                                                            : -1;
}

bool SdlAudio::IsPlaying(SoundId id) const {
  if (!open_) return timed_->IsPlaying(id);
  if (IsStreamed(id)) return mix_->Mix_PlayingMusic() && !music_.paused;
  int ch = ChannelOf(id);
  // Mix_Playing is true for paused channels too, hence paused_. A sound silenced only by the
  // application's pause still reads as playing.
  return ch >= 0 && mix_->Mix_Playing(ch) && !paused_.count(ch);
}

void SdlAudio::Stop(SoundId id) {
  if (!open_) return timed_->Stop(id);
  if (IsStreamed(id)) return StopStreamed();
  int ch = ChannelOf(id);
  if (ch < 0) return;
  mix_->Mix_HaltChannel(ch);
  paused_.erase(ch);
  owner_[static_cast<std::size_t>(ch)] = 0;
  channels_.erase(id);
}

void SdlAudio::Pause(SoundId id) {
  if (!open_) return timed_->Pause(id);
  if (IsStreamed(id)) {
    mix_->Mix_PauseMusic();
    music_.paused = true;
    return;
  }
  int ch = ChannelOf(id);
  if (ch < 0 || !mix_->Mix_Playing(ch)) return;
  mix_->Mix_Pause(ch);
  paused_.insert(ch);
}

void SdlAudio::Resume(SoundId id) {
  if (!open_) return timed_->Resume(id);
  if (IsStreamed(id)) {
    if (music_.paused && !appPaused_) mix_->Mix_ResumeMusic();
    music_.paused = false;
    return;
  }
  int ch = ChannelOf(id);
  // Erasing tells whether Pause had marked the channel; if not, there is nothing to resume.
  if (ch < 0 || !paused_.erase(ch)) return;
  // During the application's pause only the mark goes; SetAppPaused(false) then resumes the
  // channel.
  if (!appPaused_) mix_->Mix_Resume(ch);
}

void SdlAudio::SetVolume(SoundId id, float volume) {
  if (!open_) return timed_->SetVolume(id, volume);
  if (IsStreamed(id)) return static_cast<void>(mix_->Mix_VolumeMusic(MixVolume(volume)));
  int ch = ChannelOf(id);
  if (ch >= 0) mix_->Mix_Volume(ch, MixVolume(volume));
}

std::size_t SdlAudio::ActiveCount() const {
  if (!open_) return timed_->ActiveCount();
  // Paused sounds are counted here, though IsPlaying denies them.
  std::size_t n = music_.music && mix_->Mix_PlayingMusic() ? 1 : 0;
  for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch)
    if (owner_[static_cast<std::size_t>(ch)] && mix_->Mix_Playing(ch)) ++n;
  return n;
}

void SdlAudio::SetAppPaused(bool paused) {
  if (paused == appPaused_) return;
  appPaused_ = paused;
  // Before Open only the flag is kept; Start and PlayStreamed apply it to what they start.
  if (!open_) return;
  if (paused) {
    mix_->Mix_Pause(-1);
    if (music_.music) mix_->Mix_PauseMusic();
    return;
  }
  // Resumed one by one, as resuming all at once would also wake the sounds paused by Pause.
  if (music_.music && !music_.paused) mix_->Mix_ResumeMusic();
  for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch)
    if (!paused_.count(ch)) mix_->Mix_Resume(ch);
}

}  // namespace engine
