// Every text of every window fits the box it is laid out in, in English and in
// Chinese: the main scene and each window template, laid out on the desktop
// backend (offscreen) and measured with the game's font. Numbers the code writes
// into a text ("{0} cars") are measured at their widest, three digits.
#include <gtest/gtest.h>

#if PARVELO_HAVE_SDL

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsSdkProvider.hpp"
#include "app/Game.hpp"
#include "data/StringTools.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Scene.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "engine/SdlTestWindow.hpp"
#include "framework/SingletonBase.hpp"
#include "support/TestApp.hpp"
#include "ui/LocalText.hpp"

namespace fs = std::filesystem;

namespace {

// The text with each placeholder ("{0}") filled with the widest count, 888.
std::string Widest(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = i + 1;
    while (text[i] == '{' && end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > i + 1 && end < text.size() && text[end] == '}') {
      out += "888";
      i = end;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string PathOf(const engine::Node* node) {
  std::string path = node->Name();
  for (const engine::Node* p = node->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

struct Window {
  Window() {
    engine::log::SetStderr(false);
    auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(540, 960));
    if (!window) return;
    engine::AppConfig config;
    config.assets = testing_support::ShippedAssets();
    config.dataDir = data.Path();
    app = std::make_unique<engine::Application>(std::move(window), config);
    AdsSdkProvider::Instance().Sdk(std::make_shared<engine::ads::FakeAdsSdk>());
    app::RegisterComponents();
    engine::InstallUi(*app);
  }
  ~Window() {
    app.reset();
    net::quillfen::SingletonRegistry::ResetAll();
  }
  testing_support::TempDir data;
  std::unique_ptr<engine::Application> app;
};

TEST(TextFit, EveryTextOfEveryWindowFitsItsBoxInBothLanguages) {
  Window run;
  ASSERT_TRUE(run.app);
  engine::Application& app = *run.app;
  engine::Node* scene = app.Resources().Instantiate("Scene/Main");
  ASSERT_NE(scene, nullptr);
  app.Run(2);
  // Each window under the screen's canvas, as the game opens them.
  engine::Node* canvas = app.GetScene().FindAny("TipsContainer");
  ASSERT_NE(canvas, nullptr);
  int windows = 0;
  for (const auto& entry : fs::recursive_directory_iterator(app.Resources().Root() / "Prefab/UI")) {
    std::string name = entry.path().filename().string();
    const std::string suffix = ".prefab.json";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix))
      continue;
    std::string path = fs::relative(entry.path(), app.Resources().Root()).generic_string();
    path.resize(path.size() - suffix.size());
    EXPECT_NE(app.Resources().Instantiate(path, canvas), nullptr) << path;
    ++windows;
  }
  EXPECT_GE(windows, 10);
  app.Run(1);

  for (const char* language : {"en", "zh"}) {
    StringTools::Instance().SetLanguage(language);
    app.Run(1);
    int measured = 0;
    std::vector<engine::Text*> texts;
    for (engine::Node* root : {app.GetScene().Root(), app.GetScene().PersistentRoot()})
      for (auto* text : root->GetComponentsInChildren<engine::Text>(true)) texts.push_back(text);
    for (auto* text : texts) {
      auto* rect = text->GetRect();
      if (!rect || text->GetText().empty()) continue;
      const engine::Vec2 box = rect->Size();
      if (box.x <= 0 || box.y <= 0) continue;  // sized by its own text
      const std::string shown = text->GetText();
      text->SetText(Widest(shown));
      const engine::Vec2 size = text->PreferredSize(box.x);
      text->SetText(shown);
      ++measured;
      EXPECT_TRUE(size.x <= box.x + 1 && size.y <= box.y + 1)
          << language << ": \"" << shown << "\" at " << PathOf(text->GetNode()) << " takes "
          << size.x << " x " << size.y << " in a box of " << box.x << " x " << box.y;
    }
    EXPECT_GT(measured, 50) << language;
  }
}

}  // namespace

#endif
