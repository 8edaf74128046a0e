// The advertising settings: the SDK's application id, the three slot ids, and
// how the desktop's simulated adverts behave.
//
// Three layers, each overriding the one before it field by field: the values
// built in here, the shipped file "Json/Ads/AdsConfig" under the resources, and
// "ads.json" in the player's data directory (when present). A file that cannot
// be read as a JSON object is reported with its name and the place of the
// fault and left out as a whole; a field of the wrong type or out of range is
// reported with the file and the field and keeps the value of the layer below.
//
//   {"appId": "5301207", "goldSlotId": "953012071", "timeRewardSlotId": "953012072",
//    "fullScreenSlotId": "953012073", "loadDelaySeconds": 1.5, "failureRate": 0.0,
//    "videoSeconds": 5.0}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/SingletonBase.hpp"

struct AdsConfig {
  std::string appId = "5301207";
  // Slot ids are nine decimal digits.
  std::string goldSlotId = "953012071";
  std::string timeRewardSlotId = "953012072";
  std::string fullScreenSlotId = "953012073";
  // Simulated adverts only: seconds from a request to its answer, the share of
  // requests that fail (0..1), and how long a video runs.
  double loadDelaySeconds = 1.5;
  double failureRate = 0;
  double videoSeconds = 5;

  template <class V>
  void Fields(V& v) {
    v("appId", appId);
    v("goldSlotId", goldSlotId);
    v("timeRewardSlotId", timeRewardSlotId);
    v("fullScreenSlotId", fullScreenSlotId);
    v("loadDelaySeconds", loadDelaySeconds);
    v("failureRate", failureRate);
    v("videoSeconds", videoSeconds);
  }
};

class AdsConfigTools : public net::quillfen::SingletonBase<AdsConfigTools> {
 public:
  static constexpr std::string_view ShippedConfigPath = "Json/Ads/AdsConfig";
  static constexpr std::string_view DataDirConfigFile = "ads.json";

  const AdsConfig& Config() const { return config; }

  // Lays the settings of one file's text over `config`. Every problem is
  // written to the error log as "<file>: <place>: <what>" and returned.
  static std::vector<std::string> ApplyLayer(std::string_view text, const std::string& file,
                                             AdsConfig& config);

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<AdsConfigTools>;
  AdsConfigTools() = default;

  AdsConfig config;
};
