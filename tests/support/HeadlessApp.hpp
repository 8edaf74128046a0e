// Test support that knows only the engine: a headless application on a virtual
// clock, fixture folders and temporary folders. The engine's tests link this
// and nothing of the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "HeadlessPlatform.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"

namespace testing_support {

// Source-tree folders.
std::filesystem::path SourceDir();
std::filesystem::path ShippedAssets();
std::filesystem::path Fixtures();

// A fresh, empty folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An application on the headless platform with its own empty data folder.
class HeadlessApp {
 public:
  // `dataDir` empty: a fresh folder of its own.
  explicit HeadlessApp(std::filesystem::path assets = ShippedAssets(), std::uint64_t seed = 1,
                       std::filesystem::path dataDir = {});
  ~HeadlessApp();
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;
  engine::Application& App() { return *app_; }
  engine::HeadlessPlatform& Platform() { return *platform_; }
  const std::filesystem::path& DataDir() const { return dataDir_; }
  // Runs n frames of 1/60 s.
  void Frames(int n);
  void Seconds(double s);

 private:
  TempDir data_;
  std::filesystem::path dataDir_;
  engine::HeadlessPlatform* platform_;
  std::unique_ptr<engine::Application> app_;
};

// Writes `text` to `dir/relative`, creating folders.
void WriteFile(const std::filesystem::path& dir, const std::string& relative,
               const std::string& text);

}  // namespace testing_support
