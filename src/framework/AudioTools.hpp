// The framework's sound player: one looping music source and any number of
// effect sources, each loaded by name from the resources (or from an asset
// bundle). Effects that have finished are removed every frame.
//
//   AudioTools::Instance().PlayBackgroundMusicFromResource("BGM_block");  // Audio/BGM/BGM_block
//   AudioTools::Instance().PlaySoundFromResource("SE_UI_Button");          // Audio/SE/SE_UI_Button
//
// The music source sits on the scene node "BGMusicAudioSource"; the effect
// sources sit on the scene node "Sound". Both are ordinary scene nodes: when
// one has been destroyed it is made again on the next use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Audio.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class AudioTools : public SingletonBase<AudioTools> {
 public:
  // Receives a new effect source right after it has started.
  using SourceCallback = std::function<void(engine::SoundSource*)>;

  // The music source; none until the first track.
  engine::Weak<engine::SoundSource> bgMusicAudioSource;
  float bgMusicVolume = 1.0f;
  // The node "Sound" that carries the effect sources (and the base music of AudioMgr).
  engine::Weak<engine::Node> soundNode;
  // The effect sources alive, oldest first.
  std::vector<engine::Weak<engine::SoundSource>> soundList;
  float soundVolume = 1.0f;

  // Plays "Audio/BGM/" + name on the music source, looping at bgMusicVolume,
  // replacing what it played. A missing clip leaves the source silent.
  void PlayBackgroundMusicFromResource(std::string_view name);
  // The same with the clip from an asset bundle; it starts when the clip arrives.
  void PlayBackgroundMusicFromABPackage(std::string_view abPath, std::string_view abName,
                                        std::string_view clipName);
  void StopBackgroundMusic();
  void PauseBackgroundMusic();
  void ChangeBgMusicVolume(float volume);

  // Plays "Audio/SE/" + name on a new effect source at soundVolume. A missing
  // clip plays nothing and logs nothing.
  void PlaySoundFromResource(std::string_view name, bool loop = false,
                             SourceCallback callback = nullptr);
  // The same with the clip from an asset bundle; the source is made when the clip arrives.
  void PlaySoundFromABPackage(std::string_view abPath, std::string_view abName,
                              std::string_view clipName, bool loop = false,
                              SourceCallback callback = nullptr);
  // Plays the clip on a new effect source; returns it (null without a clip).
  engine::SoundSource* PlaySound(std::shared_ptr<engine::SoundClip> clip, bool loop = false);
  // Stops and destroys an effect source of soundList; any other source is left alone.
  void StopAudioSource(engine::SoundSource* source);
  // Sets soundVolume and the volume of every live effect.
  void ChangeSoundVolume(float volume);

  // The effect node, made again if it has been destroyed.
  engine::Node* SoundNode();

 protected:
  void Init() override;
  void Constructed() override;

 private:
  friend class SingletonBase<AudioTools>;
  AudioTools() = default;

  engine::SoundSource& MusicSource();
  void StartMusic(std::shared_ptr<engine::SoundClip> clip);
  engine::SoundSource* StartEffect(std::shared_ptr<engine::SoundClip> clip, bool loop,
                                   const SourceCallback& callback);
  // Per-frame clean-up: finished effect sources are destroyed and dropped.
  void RemoveFinished();
  // Registers the clean-up with the running application, once per application.
  void HookCleanUp();

  std::uint64_t hookedApplication_ = 0;  // Id of the application the clean-up runs in
};

}  // namespace net::quillfen
