#include "framework/AudioSettings.hpp"

#include <vector>

#include "engine/Application.hpp"
#include "engine/Json.hpp"
#include "engine/Log.hpp"
#include "framework/AudioTools.hpp"
#include "framework/IOTools.hpp"

namespace net::quillfen {

void AudioSettings::Init() {
  const auto& dataDir = engine::Application::Current().DataDir();
  if (dataDir.empty()) return;
  folder_ = dataDir.string() + "/Datas";
  file_ = folder_ + "/" + std::string(kFileName);

  IOTools& io = IOTools::Instance();
  std::string error;
  std::string text = io.ReadFile(file_, &error);
  if (!error.empty()) {
    engine::log::Error(file_ + ": cannot read the sound settings (" + error +
                       "); music and effects stay on");
    // Out of the way, so that the next change can be saved under the name.
    if (auto moved = io.MoveAside(file_))
      engine::log::Error("The sound settings were kept aside as " + *moved);
    return;
  }
  if (text.empty()) return;  // first run

  std::string problem;
  std::vector<engine::json::Issue> issues;  // first the values read as null
  auto value = engine::json::ParseSalvaging(text, &issues, &problem);
  if (value && !value->is_object()) problem = "expected a JSON object";
  if (!value || !value->is_object()) {
    engine::log::Error(file_ + ": " + problem);
    // Keep the damaged file for a look later; the defaults are written anew on the next change.
    if (auto moved = io.MoveAside(file_))
      engine::log::Error("The sound settings were kept aside as " + *moved +
                         "; music and effects are on");
    return;
  }
  // Member by member: one that cannot be read keeps its default, the others are kept.
  engine::json::ReadRecord(*value, record_, &issues);
  if (issues.empty()) return;
  std::string report = engine::json::FormatIssues(issues, file_);
  if (!report.empty() && report.back() == '\n') report.pop_back();
  engine::log::Error(report);
  error.clear();
  if (auto copy = io.CopyAside(file_, &error)) {
    engine::log::Error("The settings file as it was is kept aside as " + *copy +
                       "; what could be read is kept, the rest is back to its defaults, and the "
                       "repaired settings are saved in its place");
    Save();
  } else {
    // Without a copy the file as it was would be lost at the next change.
    engine::log::Error("No copy of " + file_ + " can be kept (" + error +
                       "); it is left untouched and this run saves no settings into it");
    folder_.clear();
  }
}

void AudioSettings::Save() const {
  if (folder_.empty()) return;
  IOTools::Instance().WriteFile(folder_, kFileName, engine::json::ToJson(record_));
}

void AudioSettings::Apply() const {
  AudioTools& tools = AudioTools::Instance();
  tools.ChangeBgMusicVolume(record_.music ? 1.0f : 0.0f);
  tools.ChangeSoundVolume(record_.sound ? 1.0f : 0.0f);
}

void AudioSettings::MusicOn(bool on) {
  record_.music = on;
  Apply();
  Save();
}

void AudioSettings::VibrationOn(bool on) {
  record_.vibration = on;
  Save();
}

void AudioSettings::Vibrate(int milliseconds) const {
  if (!record_.vibration) return;
  if (engine::Application::HasCurrent())
    engine::Application::Current().GetPlatform().Vibrate(milliseconds);
}

void AudioSettings::Language(std::string language) {
  record_.language = std::move(language);
  Save();
}

void AudioSettings::SoundOn(bool on) {
  record_.sound = on;
  Apply();
  Save();
}

}  // namespace net::quillfen
