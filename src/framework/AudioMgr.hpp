// The game's sound manager on top of AudioTools: music tracks and effects by
// enumeration or by name, and a second music layer, the base music, whose
// volume fades down while stage music plays and back up when it stops.
//
//   AudioMgr::Instance().PlayBGM(BGM::BGM_block);
//   AudioMgr::Instance().PlaySE("SE_UI_Button");
#pragma once

#include <memory>
#include <string_view>

#include "engine/Audio.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "engine/Tween.hpp"
#include "framework/AudioTools.hpp"
#include "framework/BGM.hpp"
#include "framework/SE.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class AudioMgr : public SingletonBase<AudioMgr> {
 public:
  // The base-music source on the effect node "Sound"; made by PlayBGMBase.
  engine::Weak<engine::SoundSource> baseBGMAudioSource;
  // The base music's full volume, and its volume while stage music plays.
  float mainSceneVolume = 1.0f;
  float playSceneVolume = 0.1f;

  // Replaces the music with the track, and fades the base music down over 1 s.
  void PlayBGM(BGM track);
  // Stops the music, and fades the base music back up over 0.8 s.
  void StopBGM();
  // Loads the track in the background and plays it, looping, as the base music.
  void PlayBGMBase(BGM track);
  // Fades the base music out over 0.2 s.
  void CloseBGMBaseVolume();
  // Puts the base music back at mainSceneVolume (at the next tween step).
  void OpenBGMBaseVolume();

  // The effect "Audio/SE/" + name.
  void PlaySE(std::string_view name, bool loop = false,
              AudioTools::SourceCallback callback = nullptr);
  // The effect named after the value: None plays nothing; Warning also writes
  // "Warning" to the log.
  void PlaySE(SE effect, bool loop = false, AudioTools::SourceCallback callback = nullptr);
  // The clip itself, not looping.
  void PlaySE(std::shared_ptr<engine::SoundClip> clip);

 protected:
  void Init() override;

 private:
  friend class SingletonBase<AudioMgr>;
  AudioMgr() = default;

  // Sets the base music's volume from `from` to `to` over `seconds` (with
  // holdAtMain, to mainSceneVolume at every step). A fade still running is
  // stopped first, so two fades never fight over the volume.
  void FadeBase(float from, float to, float seconds, bool holdAtMain = false);

  engine::TweenHandle fade_;
};

}  // namespace net::quillfen
