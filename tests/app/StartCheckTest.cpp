// The start's data check: the tables, the main scene and every window, stage piece and
// chapter panel the game builds are checked before the first frame, and a fault in any
// of them stops the game there, with its line and the saves left as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/Game.hpp"
#include "engine/Log.hpp"
#include "framework/SingletonBase.hpp"
#include "support/Files.hpp"
#include "support/TestApp.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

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

struct StartCase {
  const char* name;
  std::vector<Edit> edits;
  std::string save;   // Datas/PlayerData.json before the run
  std::string error;  // the error line the run prints (empty: none, status 0)
};

std::vector<StartCase> StartCases() {
  const std::string kFirstStagePassed = R"({"stageData":{"1":3},"totalXP":5,"isGetInitGuid":true})";
  const std::string kChapter02 = "Prefab/UI/Chapter/Chapter02.prefab.json";
  return {
      {"good data", {}, kFirstStagePassed, ""},
      {"report window naming a missing template",
       {{"Prefab/UI/ReportWindow.prefab.json", "\"children\": [", std::string(kMissingChild)}},
       kFirstStagePassed,
       "Prefab/UI/ReportWindow.prefab.json: node ReportWindow/Gone: template: error: names no "
       "template resource \"Prefab/UI/Missing\""},
      {"second chapter's panel without a stage point",
       {{kChapter02, "\"con_Point02\"", "\"con_Pont02\""}},
       kFirstStagePassed,
       "Json/Stage/ChapterData.json: id 2: stageIds: error: the panel "
       "\"Prefab/UI/Chapter/Chapter02\" has no point \"con_Point02\" for stage 12"},
      {"stage slot with an unknown component",
       {{"Prefab/UI/StageSlot.prefab.json", "\"components\": [",
         R"("components": [{"type": "NoSuchComponent"},)"}},
       kFirstStagePassed,
       "Prefab/UI/StageSlot.prefab.json: node StageSlot: components: error: unknown component "
       "\"NoSuchComponent\""},
  };
}

TEST(StartCheck, AFaultAnywhereStopsTheGameBeforeItsFirstFrame) {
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

}  // namespace
