#include <gtest/gtest.h>

#include <sstream>

#include "app/CommandLine.hpp"
#include "app/Game.hpp"
#include "app/InputScript.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "framework/SingletonBase.hpp"
#include "support/TestApp.hpp"

namespace {

using app::ParseScript;
using app::ScriptError;

TEST(InputScript, ParsesCommandsAndSkipsComments) {
  ScriptError error;
  auto s = ParseScript(
      "# a walk\nwait 1.5\ntap btn_Start   # the big button\nhold a/b 0.5\npress 10 20\n"
      "move 30 40 0.25\nrelease\nscreenshot out.png\n\nquit\n",
      &error);
  ASSERT_TRUE(s) << error.message;
  ASSERT_EQ(s->size(), 8u);
  EXPECT_EQ((*s)[0].seconds, 1.5);
  EXPECT_EQ((*s)[1].name, "btn_Start");
  EXPECT_EQ((*s)[2].name, "a/b");
  EXPECT_TRUE((*s)[3].byPoint);
  EXPECT_EQ((*s)[4].point, (engine::Vec2{30, 40}));
  EXPECT_EQ((*s)[1].line, 3);
}

TEST(InputScript, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {{"wait\n", 1},
               {"wait 1\njump 3\n", 2},
               {"tap\n", 1},
               {"hold x\n", 1},
               {"press 1 2 3\n", 1},
               {"move 1 y\n", 1},
               {"wait -2\n", 1},
               {"release now\n", 1},
               {"\n\nscreenshot\n", 3},
               // points beyond what a float holds (they would reach the game as infinity)
               {"press 1e300 5\n", 1},
               {"press 0 0\nmove 5 -1e39\n", 2},
               {"press 100001 0\n", 1}};
  for (auto& c : cases) {
    ScriptError error;
    EXPECT_FALSE(ParseScript(c.text, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.message.empty());
  }
}

class ScriptedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    testing_support::WriteFile(assets.Path(), "Prefab/Panel.prefab.json", R"({
      "name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
      "children": [{"name": "btn_Go", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [300, 120]},
        {"type": "Image"}, {"type": "Button"}]}]})");
  }
  testing_support::TempDir assets;
};

TEST_F(ScriptedInput, ATapClicksTheNamedButtonAndUnknownNamesFail) {
  testing_support::TestApp t(assets.Path());
  engine::InstallUi(t.App());
  engine::Node* panel = t.App().Resources().Instantiate("Prefab/Panel");
  ASSERT_TRUE(panel);
  int clicks = 0;
  panel->Find("btn_Go")->GetComponent<engine::Button>()->OnClick().AddListener([&] { ++clicks; });
  ScriptError error;
  auto commands = ParseScript("wait 0.1\ntap btn_Go\nwait 0.1\ntap Canvas/btn_Go\ntap btn_Nope\n", &error);
  ASSERT_TRUE(commands);
  app::ScriptWorld world;
  world.nodeCentre = [&](const std::string& path) -> std::optional<engine::Vec2> {
    engine::Node* n = nullptr;
    std::string rest = path;
    while (!rest.empty()) {
      auto slash = rest.find('/');
      std::string part = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      n = n ? n->FindDeep(part, true) : t.App().GetScene().FindActive(part);
      if (!n) return std::nullopt;
    }
    auto c = n->GetComponent<engine::RectTransform>()->WorldCorners();
    return engine::CanvasToScreen((c[0] + c[2]) * 0.5f);
  };
  world.canvasToScreen = [](engine::Vec2 p) { return engine::CanvasToScreen(p); };
  world.inject = [&](const engine::PlatformEvent& e) { t.App().InjectEvent(e); };
  world.screenshot = [](const std::string&) { return false; };
  world.quit = [&] { t.App().Quit(); };
  app::ScriptRunner runner(std::move(*commands), world);
  int frames = 0;
  while (runner.BeforeFrame() && !runner.Finished() && frames < 200) {
    t.App().Frame();
    ++frames;
  }
  EXPECT_EQ(clicks, 2);
  ASSERT_TRUE(runner.Error());
  EXPECT_EQ(runner.Error()->line, 5);
  EXPECT_NE(runner.Error()->message.find("btn_Nope"), std::string::npos);
}

TEST(InputScript, ABadScriptStopsTheRunWithStatusTwo) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.Path(), "bad.txt", "wait 1\nfly away\n");
  app::Options o;
  o.headless = true;
  o.assets = testing_support::ShippedAssets();
  o.dataDir = dir.Path();
  o.script = dir.Path() / "bad.txt";
  std::ostringstream out, err;
  net::quillfen::SingletonRegistry::ResetAll();
  EXPECT_EQ(app::RunGame(o, out, err), 2);
  EXPECT_NE(err.str().find("bad.txt:2: unknown command \"fly\""), std::string::npos) << err.str();
}

}  // namespace
