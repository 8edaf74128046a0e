/*
 * Tracks sounds by a clock alone and gives scene components a way to use a device. TimedAudio
 * keeps a list of voices and decides from start time, pause time and length whether one is still
 * running; it handles no samples. SoundSource holds at most one sound id, with 0 for none, and
 * forwards to the current application's device, leaving the device alone when no application
 * exists.
 */
#include "engine/Audio.hpp"

#include <algorithm>

#include "engine/Application.hpp"
#include "engine/Math.hpp"

namespace engine {

AudioDevice& Audio() {
  return Application::Current().GetPlatform().GetAudio();
}

AudioDevice& Platform::GetAudio() {
  static SilentAudio silent;
  return silent;
}

// ---- the timed device ----

TimedAudio::TimedAudio(std::function<double()> clock) : clock_(std::move(clock)) {}

// A paused voice is measured at its pause time, so it stays running however long the pause lasts,
// while IsPlaying reports false for it.
bool TimedAudio::Running(const Voice& v, double now) const {
  if (v.stopped) return false;
  if (v.loop) return true;
  double at = v.pausedAt >= 0 ? v.pausedAt : now;
  return at - v.startedAt < v.seconds;
}

TimedAudio::Voice* TimedAudio::Get(SoundId id) {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

const TimedAudio::Voice* TimedAudio::Find(SoundId id) const {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

SoundId TimedAudio::Play(const SoundClip& clip, bool loop, float volume) {
  double now = clock_();
  // Stopped and finished voices leave the list here; later calls with their ids find nothing.
  std::erase_if(voices_, [&](const Voice& v) { return !Running(v, now); });
  Voice v;
  v.id = next_++;
  v.clip = clip.Path();
  v.seconds = clip.Seconds();
  v.loop = loop;
  v.volume = Clamp01(volume);
  v.startedAt = now;
  voices_.push_back(v);
  ++started_;
  return v.id;
}

bool TimedAudio::IsPlaying(SoundId id) const {
  const Voice* v = Find(id);
  return v && v->pausedAt < 0 && Running(*v, clock_());
}

void TimedAudio::Stop(SoundId id) {
  if (Voice* v = Get(id)) v->stopped = true;
}

void TimedAudio::Pause(SoundId id) {
  Voice* v = Get(id);
  double now = clock_();
  if (v && v->pausedAt < 0 && Running(*v, now)) v->pausedAt = now;
}

void TimedAudio::Resume(SoundId id) {
  Voice* v = Get(id);
  if (!v || v->pausedAt < 0) return;
  // Shifts the start by the length of the pause: started at 10, paused at 12 and resumed at 20,
  // startedAt becomes 18, so 2 seconds count as played.
  v->startedAt += clock_() - v->pausedAt;
  v->pausedAt = -1;
}

void TimedAudio::SetVolume(SoundId id, float volume) {
  if (Voice* v = Get(id)) v->volume = Clamp01(volume);
}

std::size_t TimedAudio::ActiveCount() const {
  double now = clock_();
  return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(),
                                                [&](const Voice& v) { return Running(v, now); }));
}

std::vector<TimedAudio::Voice> TimedAudio::Active() const {
  double now = clock_();
  std::vector<Voice> out;
  for (auto& v : voices_)
    if (Running(v, now)) out.push_back(v);
  return out;
}

// ---- sources ----

void SoundSource::Volume(float volume) {
  volume_ = Clamp01(volume);
  if (sound_ && Application::HasCurrent()) Audio().SetVolume(sound_, volume_);
}

void SoundSource::Play() {
  // Stops the earlier sound first, so a Play refused below still leaves the source with sound_ at
  // 0.
  Stop();
  if (!clip_ || !IsActiveAndEnabled() || !Application::HasCurrent()) return;
  sound_ = Audio().Play(*clip_, loop_, volume_);
}

void SoundSource::Stop() {
  if (!sound_) return;
  if (Application::HasCurrent()) Audio().Stop(sound_);
  sound_ = 0;
}

void SoundSource::Pause() {
  if (sound_ && Application::HasCurrent()) Audio().Pause(sound_);
}

void SoundSource::UnPause() {
  if (sound_ && Application::HasCurrent()) Audio().Resume(sound_);
}

bool SoundSource::IsPlaying() const {
  return sound_ && Application::HasCurrent() && Audio().IsPlaying(sound_);
}

}  // namespace engine
