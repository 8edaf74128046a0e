// Shared set-up of the advertising tests: a headless app on the shipped
// tables, the scriptable SDK in place of the simulated one, the advertising
// controller in the scene, and taps through the real pointer dispatch.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads/AdsConfigTools.hpp"
#include "ads/AdsCtl.hpp"
#include "ads/AdsSdkProvider.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Log.hpp"
#include "engine/Ui.hpp"
#include "support/TestApp.hpp"

namespace ads_test {

using engine::ads::FakeAdsSdk;

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    RegisterAdsComponents();
    engine::InstallUi(t.App());
    AdsSdkProvider::Instance().Sdk(fake);
  }

  // The controller in the scene; it starts in the next frame.
  AdsCtl* AddController() {
    auto* node = engine::Node::Create("AdsCtl");
    ctl = node->AddComponent<AdsCtl>();
    t.Frames(1);
    return ctl;
  }
  // The controller, started and with the SDK initialised.
  AdsCtl* StartAds(bool success = true) {
    AddController();
    fake->FinishInit(success, success ? "success" : "init failed");
    t.Frames(1);
    return ctl;
  }

  const AdsConfig& Config() const { return AdsConfigTools::Instance().Config(); }
  const std::string& GoldSlot() const { return Config().goldSlotId; }
  const std::string& TimeSlot() const { return Config().timeRewardSlotId; }
  const std::string& FullSlot() const { return Config().fullScreenSlotId; }

  // Loads the slot's pending request and lets the answer arrive.
  std::shared_ptr<FakeAdsSdk::Video> Load(const std::string& slot) {
    auto video = fake->SucceedLoad(slot);
    t.Frames(2);  // loaded, then cached
    return video;
  }

  // Presses and releases at the centre of an active UI node.
  void Tap(engine::Node* node) {
    ASSERT_TRUE(node);
    auto* rect = node->GetComponent<engine::RectTransform>();
    ASSERT_TRUE(rect);
    engine::Vec2 p = engine::CanvasToScreen(rect->WorldCenter());
    t.Platform().Inject({engine::PlatformEvent::Type::PointerDown, 0, p});
    t.Frames(1);
    t.Platform().Inject({engine::PlatformEvent::Type::PointerUp, 0, p});
    t.Frames(1);
  }
  void Tap(const std::string& name) { Tap(t.App().GetScene().FindActive(name)); }

  testing_support::TestApp t;
  std::shared_ptr<FakeAdsSdk> fake = std::make_shared<FakeAdsSdk>();
  AdsCtl* ctl = nullptr;
  engine::log::Capture log;
};

// Records the completions a show request gets.
struct Completions {
  std::vector<bool> got;
  std::function<void(bool)> Callback() {
    return [this](bool ok) { got.push_back(ok); };
  }
};

}  // namespace ads_test
