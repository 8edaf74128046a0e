// The start's data check in two parts: the tables and what the first frame builds are
// checked before that frame; the other windows, stage pieces and chapter panels after
// it, or just before one of them is first built when that comes sooner. A fault found
// either way stops the game as a fault found at the start does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/Game.hpp"
#include "data/DataValidator.hpp"
#include "engine/Log.hpp"
#include "framework/SingletonBase.hpp"
#include "support/Files.hpp"
#include "support/TestApp.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

constexpr std::string_view kLateCheck =
    "data check: the templates and chapter panels the first frame did not build are checked";

// A child naming a template that is not there, put first among a template's children.
constexpr std::string_view kMissingChild =
    R"("children": [{"name": "Gone", "template": "Prefab/UI/Missing"},)";

// One change to a file of a copy of the shipped assets: its first `from` becomes `to`.
struct Edit {
  std::string file;
  std::string from;
  std::string to;
};

void Apply(const fs::path& assets, const Edit& edit) {
  std::string text = ReadAll(assets / edit.file);
  auto at = text.find(edit.from);
  ASSERT_NE(at, std::string::npos) << edit.file << " has no " << edit.from;
  text.replace(at, edit.from.size(), edit.to);
  WriteAll(assets / edit.file, text);
}

// The shipped assets, copied, with the edits made.
class EditedAssets {
 public:
  explicit EditedAssets(const std::vector<Edit>& edits) {
    fs::copy(testing_support::ShippedAssets(), dir_.Path(), fs::copy_options::recursive);
    for (auto& edit : edits) Apply(dir_.Path(), edit);
  }
  const fs::path& Path() const { return dir_.Path(); }

 private:
  testing_support::TempDir dir_;
};

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A save that has passed every stage of the first two chapters: the map opens on the third.
std::string SaveInChapterThree() {
  std::string stages;
  for (int id = 1; id <= 20; ++id)
    stages += (id > 1 ? "," : "") + ("\"" + std::to_string(id)) + "\":3";
  return R"({"stageData":{)" + stages + R"(},"totalXP":5,"isGetInitGuid":true})";
}

struct StartCase {
  const char* name;
  std::vector<Edit> edits;
  std::string save;             // Datas/PlayerData.json before the run
  std::string error;            // the error line the run prints (empty: none, status 0)
  bool checkedAfterFirstFrame;  // the rest of the check ran (and found it)
};

std::vector<StartCase> StartCases() {
  const std::string kFirstStagePassed = R"({"stageData":{"1":3},"totalXP":5,"isGetInitGuid":true})";
  const std::string kChapter02 = "Prefab/UI/Chapter/Chapter02.prefab.json";
  const std::string kChapter03 = "Prefab/UI/Chapter/Chapter03.prefab.json";
  return {
      {"good data", {}, kFirstStagePassed, "", true},
      // Built by nothing the first frame shows: found after it.
      {"report window naming a missing template",
       {{"Prefab/UI/ReportWindow.prefab.json", "\"children\": [", std::string(kMissingChild)}},
       kFirstStagePassed,
       "Prefab/UI/ReportWindow.prefab.json: node ReportWindow/Gone: template: error: names no "
       "template resource \"Prefab/UI/Missing\"",
       true},
      {"second chapter's panel without a stage point",
       {{kChapter02, "\"con_Point02\"", "\"con_Pont02\""}},
       kFirstStagePassed,
       "Json/Stage/ChapterData.json: id 2: stageIds: error: the panel "
       "\"Prefab/UI/Chapter/Chapter02\" has no point \"con_Point02\" for stage 12",
       true},
      // Used before the first frame is shown: found there, before it is built.
      {"panel of the chapter the map opens on",
       {{kChapter03, "\"con_Point02\"", "\"con_Pont02\""}},
       SaveInChapterThree(),
       "Json/Stage/ChapterData.json: id 3: stageIds: error: the panel "
       "\"Prefab/UI/Chapter/Chapter03\" has no point \"con_Point02\" for stage 22",
       false},
      {"stage window, which the start builds",
       {{"Prefab/UI/StageWindow.prefab.json", "\"children\": [", std::string(kMissingChild)}},
       kFirstStagePassed,
       "Prefab/UI/StageWindow.prefab.json: node StageWindow/Gone: template: error: names no "
       "template resource \"Prefab/UI/Missing\"",
       false},
      // Checked with the tables, before anything is built.
      {"stage slot with an unknown component",
       {{"Prefab/UI/StageSlot.prefab.json", "\"components\": [",
         R"("components": [{"type": "NoSuchComponent"},)"}},
       kFirstStagePassed,
       "Prefab/UI/StageSlot.prefab.json: node StageSlot: components: error: unknown component "
       "\"NoSuchComponent\"",
       false},
  };
}

TEST(StartDataCheck, AFaultStopsTheGameTheSameWayWhenEverItIsFound) {
  for (const StartCase& c : StartCases()) {
    SCOPED_TRACE(c.name);
    EditedAssets assets(c.edits);
    testing_support::TempDir data;
    testing_support::WriteFile(data.Path(), "Datas/PlayerData.json", c.save);
    app::Options o;
    o.headless = true;
    o.seed = 1;
    o.frames = 30;
    o.assets = assets.Path();
    o.dataDir = data.Path();
    std::ostringstream out, err;
    net::quillfen::SingletonRegistry::ResetAll();
    const int status = app::RunGame(o, out, err);
    const std::string log = ReadAll(data.Path() / "parvelo.log");

    // A good start checks the rest once; a fault found by a use first leaves no rest.
    EXPECT_EQ(Count(log, kLateCheck), c.checkedAfterFirstFrame ? 1u : 0u) << log;
    if (c.error.empty()) {
      EXPECT_EQ(status, 0) << err.str();
      EXPECT_EQ(err.str(), "");
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), c.error + "\nparvelo: the game data under " + assets.Path().string() +
                             " has errors; run with --validate-data for the full list\n");
    EXPECT_EQ(out.str().find("ran "), std::string::npos) << out.str();
    EXPECT_EQ(ReadAll(data.Path() / "Datas/PlayerData.json"), c.save);
  }
  engine::log::SetStderr(true);
}

// The check of the templates that wait, on its own: whichever use comes first finds
// what the whole start check would have found about the template it builds.
struct UseCase {
  const char* name;
  std::vector<Edit> edits;
  std::vector<std::string> uses;                // templates about to be built, in turn
  std::vector<std::vector<std::string>> found;  // the error lines of each use (then of Rest())
};

std::vector<UseCase> UseCases() {
  const std::string kReport = "Prefab/UI/ReportWindow.prefab.json";
  const Edit kNestInner{kReport, "\"children\": [",
                        R"("children": [{"name": "Inner", "template": "Prefab/UI/Inner"},)"};
  const std::string kInnerError =
      "Prefab/UI/Inner.prefab.json: node Inner: components: error: unknown component \"Nope\"";
  const std::string kChapterError =
      "Json/Stage/ChapterData.json: id 2: stageIds: error: the panel "
      "\"Prefab/UI/Chapter/Chapter02\" has no point \"con_Point02\" for stage 12";
  return {
      {"broken template nested in a waiting window, built on its own first",
       {kNestInner},
       {"Prefab/UI/Inner"},
       {{kInnerError}, {}}},
      {"broken template nested in a waiting window, the window built first",
       {kNestInner},
       {"Prefab/UI/StageWindow", "Prefab/UI/ReportWindow", "Prefab/UI/Inner"},
       {{}, {kInnerError}, {}, {}}},
      {"broken template the start never needed", {}, {"Prefab/UI/Inner"}, {{}, {}}},
      {"broken chapter panel, another chapter built first",
       {{"Prefab/UI/Chapter/Chapter02.prefab.json", "\"con_Point02\"", "\"con_Pont02\""}},
       {"Prefab/UI/Chapter/Chapter01", "Prefab/UI/Chapter/Chapter02"},
       {{}, {kChapterError}, {}}},
      {"broken chapter panel left for the rest",
       {{"Prefab/UI/Chapter/Chapter02.prefab.json", "\"con_Point02\"", "\"con_Pont02\""}},
       {"Prefab/UI/Chapter/Chapter01"},
       {{}, {kChapterError}}},
  };
}

TEST(StartDataCheck, AWaitingTemplateIsCheckedBeforeItsFirstUse) {
  for (const UseCase& c : UseCases()) {
    SCOPED_TRACE(c.name);
    EditedAssets assets(c.edits);
    WriteAll(assets.Path() / "Prefab/UI/Inner.prefab.json",
             R"({"name": "Inner", "components": [{"type": "Nope"}]})");
    testing_support::TestApp app(assets.Path());
    app::RegisterComponents();
    engine::log::SetStderr(false);
    StartDataCheck check;
    DataValidationResult first = check.First(app::FirstFrameTemplates(), app::LaterTemplates());
    EXPECT_FALSE(first.HasError());
    ASSERT_EQ(c.found.size(), c.uses.size() + 1);
    for (std::size_t i = 0; i < c.uses.size(); ++i)
      EXPECT_EQ(check.Before(c.uses[i]), c.found[i]) << c.uses[i];
    EXPECT_EQ(check.Rest(), c.found.back()) << "the rest";
    EXPECT_TRUE(check.Done());
    engine::log::SetStderr(true);
  }
}

}  // namespace
