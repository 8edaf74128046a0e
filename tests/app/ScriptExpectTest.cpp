// Scripts that check what the game shows: `expect NAME TEXT` and
// `expect active|inactive NAME` pass quietly or stop the run with status 2 and a
// message naming the line, the node, what was expected and what was found.
#include <gtest/gtest.h>

#include <sstream>

#include "app/CommandLine.hpp"
#include "app/Game.hpp"
#include "app/InputScript.hpp"
#include "framework/SingletonBase.hpp"
#include "support/TestApp.hpp"

namespace {

TEST(ScriptExpect, ParsesTheTextAsTheRestOfTheLine) {
  app::ScriptError error;
  // The blanks before the text and before the # go, while the two spaces inside it stay. The words
  // active and inactive select a state check here, so they are not read as node names.
  auto s = app::ParseScript(
      "expect txt_Name   Trainee  I  # the title\nexpect active MainUI\nexpect inactive Pause\n",
      &error);
  ASSERT_TRUE(s) << error.message;
  ASSERT_EQ(s->size(), 3u);
  EXPECT_EQ((*s)[0].kind, app::ScriptCommand::Kind::ExpectText);
  EXPECT_EQ((*s)[0].name, "txt_Name");
  EXPECT_EQ((*s)[0].expected, "Trainee  I");
  EXPECT_EQ((*s)[1].kind, app::ScriptCommand::Kind::ExpectActive);
  EXPECT_EQ((*s)[1].name, "MainUI");
  EXPECT_EQ((*s)[2].kind, app::ScriptCommand::Kind::ExpectInactive);
  EXPECT_EQ((*s)[2].name, "Pause");
  // The quotes keep both the # and the trailing space, which bare text would lose; the comment
  // after the closing quote is still removed.
  s = app::ParseScript("expect txt_Gold \"Gold #1 \"  # a text in quotes keeps its #\n", &error);
  ASSERT_TRUE(s) << error.message;
  EXPECT_EQ((*s)[0].expected, "Gold #1 ");
  for (const char* bad : {"expect\n", "expect txt_Name\n", "expect active\n"}) {
    EXPECT_FALSE(app::ParseScript(bad, &error)) << bad;
    EXPECT_EQ(error.line, 1) << bad;
    EXPECT_NE(error.message.find("expect NAME TEXT"), std::string::npos) << error.message;
  }
}

struct ExpectCase {
  const char* name;
  const char* lastLine;  // line 4 of the script, after three that hold
  int status;
  const char* said;  // in the error output; "" when the run passes
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of ExpectCase; otherwise the struct is shown as raw bytes.
void PrintTo(const ExpectCase& c, std::ostream* os) {
  *os << c.lastLine;
}

class ScriptExpectRun : public ::testing::TestWithParam<ExpectCase> {};

TEST_P(ScriptExpectRun, OnTheMainMenuOfANewPlayer) {
  const ExpectCase& c = GetParam();
  testing_support::TempDir dir;
  // Three lines come before lastLine, so a failure is reported at check.txt:4; adding a line here
  // shifts the number in every expected message.
  testing_support::WriteFile(dir.Path(), "check.txt",
                             std::string("waitfor MainUI 5\nexpect MainUI/txt_Level 1\n"
                                         "expect active MainUI\n") +
                                 c.lastLine + "\n");
  app::Options o;
  o.headless = true;
  o.assets = testing_support::ShippedAssets();
  // The folder starts without a save, so the run begins as a new player, whose level text is the 1
  // that the script's second line expects.
  o.dataDir = dir.Path() / "data";
  o.seed = 1;
  o.script = dir.Path() / "check.txt";
  std::ostringstream out, err;
  net::quillfen::SingletonRegistry::ResetAll();
  EXPECT_EQ(app::RunGame(o, out, err), c.status) << err.str();
  // An empty said skips the search, so a passing case is judged by its status alone. Otherwise a
  // substring is enough, which lets the case for cut texts end at an opening bracket.
  if (*c.said) {
    EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
  }
}

// On this menu MainUI is active and StageWindow is not, so each state check is run once where it
// holds and once where it fails.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptExpectRun,
    ::testing::Values(
        ExpectCase{"AllHold", "expect inactive StageWindow", 0, ""},
        ExpectCase{"TextDiffers", "expect MainUI/txt_Level 7", 2,
                   "check.txt:4: expected \"MainUI/txt_Level\" to show \"7\", found \"1\""},
        ExpectCase{"LongTextsAreCut", "expect MainUI/txt_Level xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 2,
                   "check.txt:4: expected \"MainUI/txt_Level\" to show \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (70 "
                   "bytes), found \"1\" ("},
        ExpectCase{"NoSuchNode", "expect txt_Nowhere 1", 2,
                   "check.txt:4: expected \"txt_Nowhere\" to show \"1\", found no active UI "
                   "node \"txt_Nowhere\""},
        ExpectCase{"NotActive", "expect active StageWindow", 2,
                   "check.txt:4: expected \"StageWindow\" to be active, found it inactive"},
        ExpectCase{"StillActive", "expect inactive MainUI", 2,
                   "check.txt:4: expected \"MainUI\" to be inactive, found it active"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
