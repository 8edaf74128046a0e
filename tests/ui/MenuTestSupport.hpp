// Whole-frame tests of the menu screens: the game's scene on the headless platform,
// driven by presses on UI nodes found by name, as a player's finger would.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "HeadlessPlatform.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Application.hpp"
#include "support/TestApp.hpp"

namespace menu_test {

std::string ReadText(const std::filesystem::path& file);

class Screens : public ::testing::Test {
 protected:
  ~Screens() override { Stop(); }

  // Starts the game as the app does, on the test's data folder: what is in its
  // "Datas" (SaveFolder) is what the player kept from earlier runs.
  void Start(std::filesystem::path assets = testing_support::ShippedAssets());
  // The game quits (the quit calls run); the data folder stays.
  void Stop();

  std::filesystem::path SaveFolder() const { return data.Path() / "Datas"; }
  engine::HeadlessPlatform& Platform() { return *platform; }

  // The first active node at "A/B/C", each name found breadth-first below the last.
  engine::Node* Find(const std::string& path) const;
  bool Shown(const std::string& path) const { return Find(path) != nullptr; }
  std::string TextOf(const std::string& path) const;

  // Presses and releases at the node's centre; fails the test when it is not shown.
  void Tap(const std::string& path);
  // Runs `s` seconds of game time; while it stands still (a video, the pause
  // window), as many frames as those seconds would take.
  void Seconds(double s) {
    app->Run(static_cast<std::int64_t>(std::ceil(s / platform->FrameLength())) + 1, s);
  }
  void Frames(int n) { app->Run(n); }

  // The phone the next Start plays on (0 x 0: the platform's own screen), its
  // safe area, and an advertising SDK in place of the fake (the desktop's own).
  engine::ScreenSize screenAtStart{0, 0};
  engine::SafeInsets safeAreaAtStart{};
  std::optional<engine::UtcTime> clockAtStart;  // the clock from the first frame on
  std::shared_ptr<engine::ads::AdsSdk> sdkAtStart;

  testing_support::TempDir data;
  engine::HeadlessPlatform* platform = nullptr;
  std::unique_ptr<engine::Application> app;
  std::shared_ptr<engine::ads::FakeAdsSdk> ads;
};

}  // namespace menu_test
