/*
 * Runs two music layers and hands effects on to AudioTools. The stage track plays on the music
 * source of AudioTools, while the base music has a source of its own, and starting or stopping a
 * track moves the base volume the opposite way through FadeBase. Those fades share one tween
 * handle, so the latest request wins.
 */
#include "framework/AudioMgr.hpp"

#include <string>

#include "engine/Log.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/ResourceLoadTools.hpp"

namespace net::quillfen {

void AudioMgr::Init() {
  // The player's music and effect switches hold from the first sound on.
  AudioSettings::Instance().Apply();
}

void AudioMgr::FadeBase(float from, float to, float seconds, bool holdAtMain) {
  if (fade_.IsActive()) fade_.Kill();
  // The source is looked up at every step, because a fade may start before PlayBGMBase has made it
  // or outlive its node; such steps do nothing.
  fade_ = engine::Tweens::Float(from, to, seconds, [this, holdAtMain](float v) {
    if (auto* base = baseBGMAudioSource.Get()) base->Volume(holdAtMain ? mainSceneVolume : v);
  });
}

void AudioMgr::PlayBGM(BGM track) {
  AudioTools& tools = AudioTools::Instance();
  tools.StopBackgroundMusic();
  tools.PlayBackgroundMusicFromResource(NameOf(track));
  FadeBase(mainSceneVolume, playSceneVolume, 1.0f);
}

void AudioMgr::StopBGM() {
  AudioTools::Instance().StopBackgroundMusic();
  FadeBase(playSceneVolume, mainSceneVolume, 0.8f);
}

void AudioMgr::PlayBGMBase(BGM track) {
  // Not entered in soundList, so the per-frame clean-up of AudioTools leaves this source alone
  // even while it waits silent for its clip.
  if (!baseBGMAudioSource)
    baseBGMAudioSource = AudioTools::Instance().SoundNode()->AddComponent<engine::SoundSource>();
  ResourceLoadTools::Instance().LoadAsync<engine::SoundClip>(
      ResourcePathOf(track), [this](std::shared_ptr<engine::SoundClip> clip) {
        auto* base = baseBGMAudioSource.Get();
        if (!base) return;
        base->Clip(std::move(clip));
        base->Loop(true);
        base->Volume(mainSceneVolume);
        base->Play();
      });
}

void AudioMgr::CloseBGMBaseVolume() {
  FadeBase(mainSceneVolume, 0.0f, 0.2f);
}

void AudioMgr::OpenBGMBaseVolume() {
  // The step ignores v and reads mainSceneVolume afresh, so a change to that field during the 0.2
  // s is followed.
  FadeBase(mainSceneVolume, mainSceneVolume, 0.2f, true);
}

void AudioMgr::PlaySE(std::string_view name, bool loop, AudioTools::SourceCallback callback) {
  AudioTools::Instance().PlaySoundFromResource(name, loop, std::move(callback));
}

void AudioMgr::PlaySE(SE effect, bool loop, AudioTools::SourceCallback callback) {
  if (effect == SE::None) return;
  if (effect == SE::Warning) engine::log::Info("Warning");
  std::string_view name = NameOf(effect);
  if (name.empty()) return;  // a value outside the list names no effect
  PlaySE(name, loop, std::move(callback));
}

void AudioMgr::PlaySE(std::shared_ptr<engine::SoundClip> clip) {
  AudioTools::Instance().PlaySound(std::move(clip), false);
}

}  // namespace net::quillfen
