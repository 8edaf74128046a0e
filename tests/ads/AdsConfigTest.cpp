// The advertising settings: shipped defaults, the player's own ads.json over
// them, and what a broken file does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdsConfigTools.hpp"
#include "ads/AdsSdkProvider.hpp"
#include "engine/Log.hpp"
#include "support/TestApp.hpp"

namespace {

using testing_support::TestApp;

// Both parts must stand in the same line, so a place from one report and a problem from another do
// not count as a match.
bool AnyContains(const std::vector<std::string>& lines, const std::string& a,
                 const std::string& b) {
  for (auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  return false;
}

// One faulty settings text and the two pieces its report must contain.
struct LayerCase {
  const char* what;
  const char* text;
  const char* place;    // expected in the report, with the file name
  const char* problem;  // expected in the report; empty: no report
};

TEST(AdsConfig, ALayerSetsWhatItCanAndReportsTheRestWithFileAndPlace) {
  const std::vector<LayerCase> cases = {
      {"not JSON", "{\"appId\": \"1\",\n  goldSlotId}", "ads.json: line 2", "not used"},
      {"not an object", "[1, 2]", "ads.json", "expected a JSON object"},
      {"wrong type", "{\"goldSlotId\": 953000001}", "ads.json goldSlotId", "expected a string"},
      {"slot id of eight digits", "{\"fullScreenSlotId\": \"95300000\"}",
       "ads.json fullScreenSlotId", "nine decimal digits"},
      {"slot id with letters", "{\"timeRewardSlotId\": \"95300000x\"}", "ads.json timeRewardSlotId",
       "nine decimal digits"},
      {"empty app id", "{\"appId\": \"\"}", "ads.json appId", "must not be empty"},
      {"failure rate above 1", "{\"failureRate\": 1.5}", "ads.json failureRate", "between 0 and 1"},
      {"negative delay", "{\"loadDelaySeconds\": -1}", "ads.json loadDelaySeconds", "0 or more"},
      {"unknown key", "{\"goldSlot\": \"953000001\"}", "ads.json goldSlot", "unknown setting"},
  };
  TestApp t;  // quiet log
  engine::log::Capture log;
  for (const auto& c : cases) {
    AdsConfig config;
    const AdsConfig before = config;
    auto problems = AdsConfigTools::ApplyLayer(c.text, "ads.json", config);
    EXPECT_TRUE(AnyContains(problems, c.place, c.problem)) << c.what;
    // Comparing the JSON form covers the written-out settings at once, not just the one the case
    // is about.
    EXPECT_EQ(engine::json::ToJson(config), engine::json::ToJson(before))
        << c.what << ": the layer below holds";
  }
  EXPECT_TRUE(log.Contains("ads.json goldSlotId: expected a string")) << "written to the log too";

  // One text mixes two good settings with a rate of 2, which is out of range: both good values
  // must arrive, the rate must keep its default 0, and exactly one problem may be reported.
  AdsConfig config;
  auto problems = AdsConfigTools::ApplyLayer(
      "{\"GOLDSLOTID\": \"953000001\", \"failureRate\": 2, \"videoSeconds\": 0.5}", "ads.json",
      config);
  EXPECT_EQ(config.goldSlotId, "953000001") << "names are read regardless of case";
  EXPECT_EQ(config.videoSeconds, 0.5);
  EXPECT_EQ(config.failureRate, 0) << "a bad field leaves the good ones alone";
  EXPECT_EQ(problems.size(), 1u);
}

TEST(AdsConfig, ThePlayersFileOverridesTheShippedDefaults) {
  TestApp t;
  // Taken as a copy, because the reset below discards the object that holds the settings.
  const AdsConfig shipped = AdsConfigTools::Instance().Config();
  EXPECT_EQ(shipped.goldSlotId.size(), 9u);
  EXPECT_NE(shipped.goldSlotId, shipped.timeRewardSlotId);
  EXPECT_NE(shipped.timeRewardSlotId, shipped.fullScreenSlotId);

  // The settings are read when the singleton is first asked for, so it has to be dropped and the
  // file written before the next Instance call.
  net::quillfen::SingletonRegistry::ResetAll();
  testing_support::WriteFile(t.DataDir(), "ads.json",
                             "{\"appId\": \"77\", \"fullScreenSlotId\": \"900000003\"}");
  const AdsConfig& own = AdsConfigTools::Instance().Config();
  EXPECT_EQ(own.appId, "77");
  EXPECT_EQ(own.fullScreenSlotId, "900000003");
  EXPECT_EQ(own.goldSlotId, shipped.goldSlotId) << "what the file leaves out stays shipped";
}

// The file stops in the middle of an object. It is written, and the log capture started, before
// the first Instance call, since that call reads the file and reports the error.
TEST(AdsConfig, ABrokenPlayersFileIsReportedAndTheShippedValuesAreUsed) {
  TestApp t;
  testing_support::WriteFile(t.DataDir(), "ads.json", "{\"appId\": ");
  engine::log::Capture log;
  const AdsConfig& config = AdsConfigTools::Instance().Config();
  EXPECT_EQ(config.appId, AdsConfig{}.appId);
  bool reported = false;
  for (auto& line : log.Lines())
    reported = reported || (line.level == engine::log::Level::Error &&
                            line.text.find("ads.json: line 1") != std::string::npos);
  EXPECT_TRUE(reported);
}

// The file asks for a 30 second delay and for every load to fail, yet one frame must be enough for
// a successful load: a headless run does not follow these two settings.
TEST(AdsConfig, HeadlessRunsGetAdvertsAtOnceAndNeverWaitForAPlayer) {
  TestApp t;
  testing_support::WriteFile(t.DataDir(), "ads.json",
                             "{\"loadDelaySeconds\": 30, \"failureRate\": 1}");
  auto sdk = AdsSdkProvider::Instance().Sdk();
  ASSERT_TRUE(sdk);
  EXPECT_EQ(AdsSdkProvider::Instance().Sdk(), sdk) << "made once";
  bool ready = false;
  // The answer comes through a callback, so a frame is run before it is checked.
  sdk->Init("1", [&](bool ok, const std::string&) { ready = ok; });
  t.Frames(1);
  ASSERT_TRUE(ready);
  // Keeps the loaded video so that the test can show it later. Errors are ignored here; a failed
  // load is noticed because loaded stays false.
  struct Listener : engine::ads::RewardVideoLoadListener {
    bool loaded = false;
    std::shared_ptr<engine::ads::RewardVideo> video;
    void OnError(std::int32_t, const std::string&) override {}
    void OnRewardVideoAdLoad(std::shared_ptr<engine::ads::RewardVideo> ad) override {
      loaded = true;
      video = std::move(ad);
    }
    void OnExpressRewardVideoAdLoad(std::shared_ptr<engine::ads::RewardVideo>) override {}
    void OnRewardVideoCached() override {}
  };
  auto l = std::make_shared<Listener>();
  engine::ads::AdSlot slot;
  slot.codeId = "953012071";
  sdk->CreateAdLoader()->LoadRewardVideoAd(slot, l);
  t.Frames(1);
  ASSERT_TRUE(l->loaded);

  // A shown video leaves by itself once it has run: nothing waits for a player.
  l->video->Show();
  // The overlay's root node stands for the video: active while it plays, no longer found once it
  // has closed.
  t.Frames(1);
  EXPECT_TRUE(t.App().GetScene().FindActive(engine::ads::overlay::kRoot));
  // The file does not set videoSeconds, so the shipped length applies; the extra 0.1 seconds
  // carries the clock past the end.
  t.Seconds(AdsConfigTools::Instance().Config().videoSeconds + 0.1);
  EXPECT_FALSE(t.App().GetScene().FindActive(engine::ads::overlay::kRoot));
}

}  // namespace
