// The player's settings: music on or off, effects on or off, vibration on or
// off, and the language of the texts. They are kept in the data directory (Datas/Settings.json); the
// sound switches hold from the game's first sound on (AudioMgr applies them
// when it is created).
#pragma once

#include <string>
#include <string_view>

#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class AudioSettings : public SingletonBase<AudioSettings> {
 public:
  static constexpr std::string_view kFileName = "Settings.json";

  // What the file holds (members in this order).
  struct Record {
    bool music = true;
    bool sound = true;
    bool vibration = true;
    std::string language;  // "en", "zh"; empty until the game first chose one
    template <class V>
    void Fields(V& v) {
      v("music", music);
      v("sound", sound);
      v("vibration", vibration);
      v("language", language);
    }
  };

  bool MusicOn() const { return record_.music; }
  // Switches the music, applies it at once and saves.
  void MusicOn(bool on);
  bool SoundOn() const { return record_.sound; }
  // Switches the effects, applies it at once and saves.
  void SoundOn(bool on);

  bool VibrationOn() const { return record_.vibration; }
  // Switches the vibration and saves.
  void VibrationOn(bool on);
  // Vibrates the device for `milliseconds` while the vibration is on (the
  // platform's Vibrate; nothing without a running application).
  void Vibrate(int milliseconds) const;

  const std::string& Language() const { return record_.language; }
  // Remembers the language of the texts and saves.
  void Language(std::string language);

  // Sets the sound player's volumes from the switches (off is volume 0).
  void Apply() const;
  // The settings file; "" when the game runs without a data directory.
  const std::string& FilePath() const { return file_; }

 protected:
  // Reads the file. A file that cannot be read at all is reported with its place,
  // moved aside (never overwritten) and replaced by the defaults. In a file read in
  // part, a member that cannot be read takes its default and the others are kept; the
  // file as it was is kept aside as a copy, and the repaired settings are saved at once.
  void Init() override;

 private:
  friend class SingletonBase<AudioSettings>;
  AudioSettings() = default;
  void Save() const;

  Record record_;
  std::string folder_, file_;
};

}  // namespace net::quillfen
