// A headless application for tests: virtual clock, fixture assets, a fresh
// process state (singletons forgotten) for every test.
#pragma once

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
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TestApp {
 public:
  explicit TestApp(std::filesystem::path assets = ShippedAssets(), std::uint64_t seed = 1);
  ~TestApp();
  engine::Application& App() { return *app_; }
  engine::HeadlessPlatform& Platform() { return *platform_; }
  const std::filesystem::path& DataDir() const { return data_.Path(); }
  // Runs n frames of 1/60 s.
  void Frames(int n);
  void Seconds(double s);

 private:
  TempDir data_;
  engine::HeadlessPlatform* platform_;
  std::unique_ptr<engine::Application> app_;
};

// Writes `text` to `dir/relative`, creating folders.
void WriteFile(const std::filesystem::path& dir, const std::string& relative, const std::string& text);

}  // namespace testing_support
