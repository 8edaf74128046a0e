/*
 * Checks input scripts at three depths: text parsed to commands, commands run against a small test
 * app, and whole game runs given a script file. Parsing yields either the command list or an error
 * with a line number. A runner takes that list and reaches the app through callbacks; the test
 * loop calls it before each frame, so injected events are there when the frame runs. In whole runs
 * the exit status is 2 for a script that fails to parse or fails on the way, and 0 for one that
 * reaches its end.
 */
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
               {"press 100001 0\n", 1},
               {"waitfor\n", 1},
               {"waitfor a 1 2\n", 1},
               {"waitbot soon\n", 1},
               {"autoplay\n", 1}};
  for (auto& c : cases) {
    ScriptError error;
    EXPECT_FALSE(ParseScript(c.text, &error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_FALSE(error.message.empty());
  }
}

// Gives each test its own asset directory with one panel: a canvas holding a 300 by 120 button
// anchored at its middle.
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
  // The runner's view of a test app: node paths found as the game finds them.
  static app::ScriptWorld WorldOf(testing_support::TestApp& t) {
    // The callbacks keep a reference to the test app, so it must outlive the world and the runner
    // using it. Paths are looked up at the time of the call, so a node switched on later is found.
    app::ScriptWorld world;
    world.nodeCentre = [&t](const std::string& path) {
      return engine::ScreenCenterOf(t.App().GetScene().FindActivePath(path));
    };
    world.canvasToScreen = [](engine::Vec2 p) { return engine::CanvasToScreen(p); };
    world.inject = [&t](const engine::PlatformEvent& e) { t.App().InjectEvent(e); };
    world.screenshot = [](const std::string&) { return false; };
    world.quit = [&t] { t.App().Quit(); };
    return world;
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
  auto commands =
      ParseScript("wait 0.1\ntap btn_Go\nwait 0.1\ntap Canvas/btn_Go\ntap btn_Nope\n", &error);
  ASSERT_TRUE(commands);
  app::ScriptWorld world = WorldOf(t);
  app::ScriptRunner runner(std::move(*commands), world);
  int frames = 0;
  // BeforeFrame returns false when a command fails, which ends the loop with the error kept in the
  // runner. The cap of 200 frames stops a script that makes no progress.
  while (runner.BeforeFrame() && !runner.Finished() && frames < 200) {
    t.App().Frame();
    ++frames;
  }
  EXPECT_EQ(clicks, 2);
  ASSERT_TRUE(runner.Error());
  EXPECT_EQ(runner.Error()->line, 5);
  EXPECT_NE(runner.Error()->message.find("btn_Nope"), std::string::npos);
}

TEST_F(ScriptedInput, WaitForPassesOnceTheNodeIsActiveAndFailsAfterItsTime) {
  testing_support::TestApp t(assets.Path());
  engine::InstallUi(t.App());
  engine::Node* panel = t.App().Resources().Instantiate("Prefab/Panel");
  ASSERT_TRUE(panel);
  engine::Node* button = panel->Find("btn_Go");
  button->SetActive(false);
  ScriptError error;
  auto commands = ParseScript("waitfor btn_Go 2\ntap btn_Go\nwaitfor btn_Gone 0.5\n", &error);
  ASSERT_TRUE(commands);
  int clicks = 0;
  button->GetComponent<engine::Button>()->OnClick().AddListener([&] { ++clicks; });
  app::ScriptWorld world = WorldOf(t);
  app::ScriptRunner runner(std::move(*commands), world);
  int frames = 0, failedAt = -1;
  while (frames < 400) {
    if (frames == 30) button->SetActive(true);  // half a second in, the button shows
    // Asked after the button is switched on, so the wait can pass in that same frame. A failure
    // leaves the loop before the frame runs, and failedAt holds its number.
    if (!runner.BeforeFrame()) {
      failedAt = frames;
      break;
    }
    if (runner.Finished()) break;
    t.App().Frame();
    ++frames;
  }
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(runner.Error());
  EXPECT_EQ(runner.Error()->line, 3);
  EXPECT_NE(runner.Error()->message.find("btn_Gone"), std::string::npos);
  // The tap came right after the button showed; the last wait gave up after 0.5 s.
  EXPECT_GE(failedAt, 30 + 30);
  // At 60 frames a second, 0.5 s is 30 frames after the button shows at 30, giving 60 at the
  // earliest; six more allow for the tap between the two waits.
  EXPECT_LE(failedAt, 30 + 36);
}

TEST(InputScript, AScriptCanLetTheBotPlayAndWaitForIt) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.Path(), "walk.txt",
                             "autoplay 1-1\nwaitbot 300\nwaitfor btn_GetTimeRewordtime 1\n");
  testing_support::WriteFile(dir.Path(), "twice.txt", "autoplay 1-1\nautoplay 2-2\n");
  testing_support::WriteFile(dir.Path(), "early.txt", "autoplay 1-1\nwait 1\n");
  app::Options o;
  o.headless = true;
  o.assets = testing_support::ShippedAssets();
  o.dataDir = dir.Path() / "data";
  o.seed = 2;
  o.script = dir.Path() / "walk.txt";
  std::ostringstream out, err;
  net::quillfen::SingletonRegistry::ResetAll();
  // The last line fails (the timed reward is not due yet): the bot must have played by then.
  EXPECT_EQ(app::RunGame(o, out, err), 2);
  EXPECT_NE(out.str().find("{\"stage\":1,\"result\":\"win\""), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("walk.txt:3: no active UI node"), std::string::npos) << err.str();

  o.script = dir.Path() / "twice.txt";
  std::ostringstream out2, err2;
  net::quillfen::SingletonRegistry::ResetAll();
  // No waitbot stands between the two autoplay lines, so the second comes while the first bot
  // still plays.
  EXPECT_EQ(app::RunGame(o, out2, err2), 2);
  EXPECT_NE(err2.str().find("twice.txt:2: cannot start the bot: a bot is already playing"),
            std::string::npos)
      << err2.str();

  // The script says when the run ends, even with the bot in the middle of a stage.
  o.script = dir.Path() / "early.txt";
  std::ostringstream out3, err3;
  net::quillfen::SingletonRegistry::ResetAll();
  EXPECT_EQ(app::RunGame(o, out3, err3), 0) << err3.str();
  // A finished stage would have printed its result line; its absence shows that the one-second
  // wait ended the run first.
  EXPECT_EQ(out3.str().find("\"stage\":1"), std::string::npos) << "stopped before a result";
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
