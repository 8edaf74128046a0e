/*
 * Plays music on a single reused source and gives each effect a fresh source of its own. Both
 * paths load a clip and end in StartMusic or StartEffect, either directly or from the bundle
 * callback when the clip arrives. Sources and nodes are held weakly, since the scene may destroy
 * them, and are looked up again at each use. The two volume fields hold the wanted level, so it
 * also reaches sources made later. RemoveFinished runs each frame and keeps soundList down to
 * effects still playing.
 */
#include "framework/AudioTools.hpp"

#include <algorithm>
#include <string>

#include "engine/Application.hpp"
#include "framework/AssetBundleTools.hpp"
#include "framework/BGM.hpp"
#include "framework/Listener.hpp"
#include "framework/MonoTools.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "framework/SE.hpp"

namespace net::quillfen {

namespace {
constexpr const char* kSoundNodeName = "Sound";
constexpr const char* kMusicNodeName = "BGMusicAudioSource";
}  // namespace

void AudioTools::Init() {
  soundNode = engine::Node::Create(kSoundNodeName);
}

void AudioTools::Constructed() {
  HookCleanUp();
}

void AudioTools::HookCleanUp() {
  std::uint64_t running = engine::Application::Current().Id();
  // When the Id differs from the remembered one, the clean-up is registered again with the new
  // application; otherwise repeated calls return here and RemoveFinished is not added twice.
  if (hookedApplication_ == running) return;
  hookedApplication_ = running;
  MonoTools::Instance().AddUpdateEventListener(Listener<>(this, &AudioTools::RemoveFinished));
}

engine::Node* AudioTools::SoundNode() {
  if (!soundNode) soundNode = engine::Node::Create(kSoundNodeName);
  return soundNode.Get();
}

engine::SoundSource& AudioTools::MusicSource() {
  if (!bgMusicAudioSource) {
    auto* node = engine::Node::Create(kMusicNodeName);
    bgMusicAudioSource = node->AddComponent<engine::SoundSource>();
  }
  return *bgMusicAudioSource;
}

// Reverb-zone mix has no counterpart in our sound layer; nothing to reset there.
void AudioTools::StartMusic(std::shared_ptr<engine::SoundClip> clip) {
  // Fetched anew, as the node may have been destroyed while a bundle was loading.
  engine::SoundSource& music = MusicSource();
  music.Clip(std::move(clip));
  music.Loop(true);
  music.Volume(bgMusicVolume);
  music.Play();  // without a clip this only stops the previous track
}

void AudioTools::PlayBackgroundMusicFromResource(std::string_view name) {
  MusicSource();
  StartMusic(ResourceLoadTools::Instance().Load<engine::SoundClip>(std::string(kBGMFolder) +
                                                                   std::string(name)));
}

void AudioTools::PlayBackgroundMusicFromABPackage(std::string_view abPath, std::string_view abName,
                                                  std::string_view clipName) {
  MusicSource();
  AssetBundleTools::Instance().LoadAssetBundleAsync<engine::SoundClip>(
      abPath, abName, clipName,
      [this](std::shared_ptr<engine::SoundClip> clip) { StartMusic(std::move(clip)); });
}

void AudioTools::StopBackgroundMusic() {
  if (auto* music = bgMusicAudioSource.Get()) music->Stop();
}

void AudioTools::PauseBackgroundMusic() {
  if (auto* music = bgMusicAudioSource.Get()) music->Pause();
}

void AudioTools::ChangeBgMusicVolume(float volume) {
  // Kept even when there is no source yet: StartMusic gives it to the next track, which is how a
  // switch set before any music takes hold.
  bgMusicVolume = volume;
  if (auto* music = bgMusicAudioSource.Get()) music->Volume(volume);
}

engine::SoundSource* AudioTools::StartEffect(std::shared_ptr<engine::SoundClip> clip, bool loop,
                                             const SourceCallback& callback) {
  if (!clip) return nullptr;
  // Checked per effect because the application may have changed since construction; without it
  // finished sources would pile up.
  HookCleanUp();
  auto* source = SoundNode()->AddComponent<engine::SoundSource>();
  source->Clip(std::move(clip));
  source->Loop(loop);
  source->Volume(soundVolume);
  source->Play();
  // Listed before the callback runs, so the callback can already pass the source to
  // StopAudioSource.
  soundList.emplace_back(source);
  if (callback) callback(source);
  return source;
}

void AudioTools::PlaySoundFromResource(std::string_view name, bool loop, SourceCallback callback) {
  SoundNode();
  auto clip = ResourceLoadTools::Instance().Load<engine::SoundClip>(std::string(kSEFolder) +
                                                                    std::string(name));
  StartEffect(std::move(clip), loop, callback);
}

void AudioTools::PlaySoundFromABPackage(std::string_view abPath, std::string_view abName,
                                        std::string_view clipName, bool loop,
                                        SourceCallback callback) {
  AssetBundleTools::Instance().LoadAssetBundleAsync<engine::SoundClip>(
      abPath, abName, clipName,
      [this, loop, callback = std::move(callback)](std::shared_ptr<engine::SoundClip> clip) {
        StartEffect(std::move(clip), loop, callback);
      });
}

engine::SoundSource* AudioTools::PlaySound(std::shared_ptr<engine::SoundClip> clip, bool loop) {
  return StartEffect(std::move(clip), loop, nullptr);
}

void AudioTools::StopAudioSource(engine::SoundSource* source) {
  if (!source) return;
  // An entry whose source is gone yields null and cannot match, as source is not null here.
  auto it =
      std::find_if(soundList.begin(), soundList.end(),
                   [&](const engine::Weak<engine::SoundSource>& s) { return s.Get() == source; });
  if (it == soundList.end()) return;
  soundList.erase(it);
  source->Stop();
  engine::Destroy(source);
}

void AudioTools::ChangeSoundVolume(float volume) {
  soundVolume = volume;
  for (auto& s : soundList)
    if (auto* source = s.Get()) source->Volume(volume);
}

void AudioTools::RemoveFinished() {
  // Walks from the back so that an erase moves only entries already checked. With three entries i
  // takes 2, 1, 0; the test comes before the decrement, so the unsigned index is not used after
  // wrapping.
  for (std::size_t i = soundList.size(); i-- > 0;) {
    engine::SoundSource* source = soundList[i].Get();
    if (source && source->IsPlaying()) continue;
    // Finished, or gone with its node.
    if (source) engine::Destroy(source);
    soundList.erase(soundList.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace net::quillfen
