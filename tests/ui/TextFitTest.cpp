// Every text of every window fits the box it is laid out in, in English and in
// Chinese: the main scene and each window template, laid out on the desktop
// backend (offscreen) and measured with the game's font. Numbers the code writes
// into a text ("{0} cars") are measured at their widest, three digits; the texts
// the game writes into its labels as it runs are measured with every row of the
// tables they come from and with the largest values the tables allow.
#include <gtest/gtest.h>

#if PARVELO_HAVE_SDL

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsSdkProvider.hpp"
#include "app/Game.hpp"
#include "data/ChapterTools.hpp"
#include "data/StageTools.hpp"
#include "data/StringTools.hpp"
#include "data/UserLevelTools.hpp"
#include "engine/AdsSdk.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Scene.hpp"
#include "engine/SdlTestWindow.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "framework/GoldFormatTools.hpp"
#include "framework/SingletonBase.hpp"
#include "framework/UIBase.hpp"
#include "progress/TimeFormateTools.hpp"
#include "progress/TimeRewordCtl.hpp"
#include "support/TestApp.hpp"
#include "ui/LocalText.hpp"
#include "ui/TextFit.hpp"

namespace fs = std::filesystem;

namespace {

// The text with each placeholder ("{0}") filled with the widest count, 888.
std::string Widest(const std::string& text) {
  // Copies the text character by character, replacing a brace, digits and a closing brace with
  // 888: "{0} cars" becomes "888 cars", and "{12}" becomes a single 888.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t end = i + 1;
    while (text[i] == '{' && end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    // The first condition asks for at least one digit, the second keeps the index inside the text.
    // "{}", "{a}" and an unclosed "{1" therefore stay as they are.
    if (end > i + 1 && end < text.size() && text[end] == '}') {
      out += "888";
      // Leaves i on the closing brace; the loop's own increment then steps past it.
      i = end;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Climbs to the topmost node and puts each parent's name in front, so a failure names the exact
// label even where several windows use the same label name.
std::string PathOf(const engine::Node* node) {
  std::string path = node->Name();
  for (const engine::Node* p = node->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

// The game on an offscreen window, for the length of one test. If the window can't be opened, app
// stays null, so a test must check it before use.
struct Window {
  Window() {
    engine::log::SetStderr(false);
    auto window = sdl_testing::OpenWindow(sdl_testing::OffscreenConfig(540, 960));
    if (!window) return;
    engine::AppConfig config;
    config.assets = testing_support::ShippedAssets();
    // Saves go to a temporary folder of this run, so no earlier progress changes what the labels
    // show.
    config.dataDir = data.Path();
    app = std::make_unique<engine::Application>(std::move(window), config);
    // The fake advert SDK is put in place before a scene is loaded.
    AdsSdkProvider::Instance().Sdk(std::make_shared<engine::ads::FakeAdsSdk>());
    app::RegisterComponents();
    engine::InstallUi(*app);
  }
  ~Window() {
    // The application goes first, so its nodes and components are already gone when the singletons
    // are reset.
    app.reset();
    net::quillfen::SingletonRegistry::ResetAll();
  }
  // Declared before app, so the folder exists before the application and is removed after it.
  testing_support::TempDir data;
  std::unique_ptr<engine::Application> app;
};

// The main scene, and each window of the game under the screen's canvas as the
// game opens them.
void LoadEveryWindow(engine::Application& app) {
  // A failed ASSERT leaves only this function, not the test that called it.
  engine::Node* scene = app.Resources().Instantiate("Scene/Main");
  ASSERT_NE(scene, nullptr);
  app.Run(2);
  engine::Node* canvas = app.GetScene().FindAny("TipsContainer");
  ASSERT_NE(canvas, nullptr);
  int windows = 0;
  // The folder itself is the list of windows, searched with its subfolders, so a new template is
  // measured without being named here.
  for (const auto& entry : fs::recursive_directory_iterator(app.Resources().Root() / "Prefab/UI")) {
    std::string name = entry.path().filename().string();
    const std::string suffix = ".prefab.json";
    // Keeps names that end in the suffix and have something before it; the length check also keeps
    // the subtraction below from wrapping around.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix))
      continue;
    // Turns the file into a resource name: relative to the resource root, with forward slashes on
    // every platform, and without the suffix, as in "Prefab/UI/SettingsWindow".
    std::string path = fs::relative(entry.path(), app.Resources().Root()).generic_string();
    path.resize(path.size() - suffix.size());
    // EXPECT rather than ASSERT, so one template that fails to load is reported and the others are
    // still tried.
    EXPECT_NE(app.Resources().Instantiate(path, canvas), nullptr) << path;
    ++windows;
  }
  // Guards against a search that finds next to nothing, which would let the fit tests pass without
  // measuring the windows.
  EXPECT_GE(windows, 10);
  app.Run(1);
}

// Gathers labels from the scene's root and the persistent one. The pointers are borrowed and hold
// only as long as those nodes live.
std::vector<engine::Text*> EveryText(engine::Application& app) {
  std::vector<engine::Text*> texts;
  for (engine::Node* root : {app.GetScene().Root(), app.GetScene().PersistentRoot()})
    for (auto* text : root->GetComponentsInChildren<engine::Text>(true)) texts.push_back(text);
  return texts;
}

// Whether `text`, written into the label, fits its box; says where and how not.
testing::AssertionResult Fits(engine::Text& label, const std::string& text) {
  // The candidate text is written into the real label, so its own font and size are used, and the
  // old text is put back before the result is judged.
  const engine::Vec2 box = label.GetRect()->Size();
  const std::string shown = label.GetText();
  label.SetText(text);
  const engine::Vec2 size = label.PreferredSize(box.x);
  label.SetText(shown);
  // One unit of slack each way absorbs rounding: in a box of 200 x 40, a text of 201 x 41 passes
  // and one of 200 x 42 fails.
  if (size.x <= box.x + 1 && size.y <= box.y + 1) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "\"" << text << "\" at " << PathOf(label.GetNode()) << " takes " << size.x << " x "
         << size.y << " in a box of " << box.x << " x " << box.y;
}

TEST(TextFit, EveryTextOfEveryWindowFitsItsBoxInBothLanguages) {
  Window run;
  ASSERT_TRUE(run.app);
  engine::Application& app = *run.app;
  LoadEveryWindow(app);
  for (const char* language : {"en", "zh"}) {
    // The language is switched on the loaded windows, and the run that follows gives them a chance
    // to update before they are measured.
    StringTools::Instance().SetLanguage(language);
    app.Run(1);
    int measured = 0;
    for (auto* text : EveryText(app)) {
      auto* rect = text->GetRect();
      // A label that is empty now has nothing to measure here; the texts written into it later are
      // the next test's concern.
      if (!rect || text->GetText().empty()) continue;
      const engine::Vec2 box = rect->Size();
      if (box.x <= 0 || box.y <= 0) continue;  // sized by its own text
      ++measured;
      EXPECT_TRUE(Fits(*text, Widest(text->GetText()))) << language;
    }
    // Without a lower bound, a language that left the labels empty would skip them all and pass.
    EXPECT_GT(measured, 50) << language;
  }
}

// The largest values the game writes into its labels, from the shipped tables.
struct Largest {
  // Scans the tables once, so it must be built after the game has loaded them. Each maximum is
  // taken on its own and may come from a different row; together they form an upper bound, not one
  // real stage or level.
  Largest() {
    for (const auto& stage : StageTools::Instance().stageItems) {
      cars = std::max(cars, static_cast<std::int64_t>(stage.baseIDArr.size()));
      parcels = std::max<std::int64_t>(parcels, stage.totalNum);
      target = std::max<std::int64_t>(target, stage.minNum);
      cost = std::max<std::int64_t>(cost, stage.cost);
      hearts = std::max<std::int64_t>(hearts, stage.playerHP);
      stageID = std::max<std::int64_t>(stageID, stage.id);
      for (std::int32_t c : stage.coins) coins = std::max<std::int64_t>(coins, c);
    }
    for (const auto& row : UserLevelTools::Instance().userLevels) {
      level = std::max<std::int64_t>(level, row.level);
      xp = std::max<std::int64_t>(xp, row.xp);
      levelReward = std::max<std::int64_t>(levelReward, row.reward);
      profit = std::max(profit, static_cast<double>(row.profit));
    }
    for (const auto& row : ChapterTools::Instance().chapterItems)
      chapterStages = std::max(chapterStages, static_cast<std::int64_t>(row.stageIdValues.size()));
  }
  // These zeros are set before the constructor's body runs, so each maximum starts from 0 and an
  // empty table leaves it there.
  std::int64_t cars = 0, parcels = 0, target = 0, cost = 0, hearts = 0, stageID = 0, coins = 0;
  std::int64_t level = 0, xp = 0, levelReward = 0, chapterStages = 0;
  double profit = 0;
  static constexpr std::int64_t kGold = 9'999'999;  // a player who never spends
  static constexpr std::int64_t kStreak = 999;      // days of dailies in a row
};

// A label the game writes into as it runs, and every text it may write there
// (in the language now).
struct Written {
  const char* window;  // the node of the window (a panel) the label is part of
  const char* label;
  // A function instead of a finished list, because it is called again after each language switch
  // and must then give that language's wording.
  std::function<std::vector<std::string>()> texts;
  bool fitsOnOneLine = false;  // the label's font shrinks to keep it on one line
};

std::string N(std::int64_t n) {
  return std::to_string(n);
}
std::vector<std::string> One(std::string text) {
  return {std::move(text)};
}

// The texts of every key of the language's table that starts with `prefix`.
std::vector<std::string> Rows(const std::string& prefix) {
  std::vector<std::string> out;
  // Reads the table of the language that is set at the time of the call, so the result must not be
  // kept across a switch.
  for (const auto& [key, text] :
       StringTools::LoadTable(StringTools::Instance().Language(), nullptr, nullptr))
    if (key.rfind(prefix, 0) == 0) out.push_back(text);
  return out;
}

TEST(TextFit, EveryTextTheGameWritesFitsItsLabelAtItsLargestInBothLanguages) {
  Window run;
  ASSERT_TRUE(run.app);
  engine::Application& app = *run.app;
  LoadEveryWindow(app);
  const Largest most;
  const StringTools& s = StringTools::Instance();
  // Measures the text for 1 as well as for the largest number, since the wording for one may
  // differ from the plural and needn't be the shorter.
  auto count = [&s](const char* key, std::int64_t largest) {
    return std::vector<std::string>{s.Count(key, 1), s.Count(key, largest)};
  };
  const std::int32_t maxHour = TimeRewordCtl::Instance() ? TimeRewordCtl::Instance()->maxHour : 2;
  // Hours are turned into seconds and multiplied by the highest profit, then cut to a whole
  // number: 2 hours at 0.5 give 3600.
  const auto reward = static_cast<std::int64_t>(maxHour * 3600.0 * most.profit);
  // One row for each label and the window it belongs to. The functions hold references to the
  // locals above, so the list must not outlive this test. A new label written at run time needs
  // its own row here to be measured.
  const std::vector<Written> written = {
      {"MainUI", "txt_coin",
       [&] { return One(net::quillfen::GoldFormatTools::Instance().GetNumberFormat(most.kGold)); },
       true},
      {"MainUI", "txt_Time",
       [&] {
         return std::vector<std::string>{s.Format(text_key::kRewardWaiting, {N(reward)}),
                                         s.Format(text_key::kRewardFull, {N(reward)})};
       }},
      {"MainUI", "txt_Level", [&] { return One(N(most.level)); }},
      {"MainUI", "txt_Name", [] { return Rows("level."); }},
      {"MainUI", "txt_ChapterName", [] { return Rows("chapter."); }},
      {"MainUI", "txt_ChapterProgress",
       [&] {
         const auto n = most.chapterStages;
         // The second pair of numbers is three for each stage: a chapter of 12 stages is measured
         // with 12, 12, 36 and 36.
         return One(s.Format(text_key::kChapterProgress, {N(n), N(n), N(3 * n), N(3 * n)}));
       }},
      {"MainUI", "txt_Daily",
       [&] {
         return std::vector<std::string>{s.Text(text_key::kDaily), s.Text(text_key::kDailyDone),
                                         s.Format(text_key::kDailyStreak, {N(most.kStreak)}),
                                         s.Format(text_key::kDailyDoneStreak, {N(most.kStreak)})};
       }},
      {"StageSlot", "txt_StageID", [&] { return One(N(most.stageID)); }},
      {"StageWindow", "txt_StageName", [] { return Rows("stage."); }},
      {"StageWindow", "txt_Target", [&] { return count(text_key::kStageTarget, most.target); }},
      {"StageWindow", "txt_CarNum", [&] { return count(text_key::kStageCars, most.cars); }},
      {"StageWindow", "txt_TotalNum", [&] { return count(text_key::kStageParcels, most.parcels); }},
      {"StageWindow", "txt_Limit", [] { return Rows("forbidden."); }},
      {"StageWindow", "txt_StageCost", [&] { return One(N(most.cost)); }},
      {"DailyWindow", "txt_StageName", [] { return Rows("stage."); }},
      {"DailyWindow", "txt_Target", [&] { return count(text_key::kStageTarget, most.target); }},
      {"DailyWindow", "txt_CarNum", [&] { return count(text_key::kStageCars, most.cars); }},
      {"DailyWindow", "txt_TotalNum", [&] { return count(text_key::kStageParcels, most.parcels); }},
      {"DailyWindow", "txt_Limit", [] { return Rows("forbidden."); }},
      {"DailyWindow", "txt_Reward",
       [&] { return One(s.Format(text_key::kDailyReward, {N(most.coins)})); }},
      {"StageUI", "txt_StageName", [] { return Rows("stage."); }},
      {"StageUI", "txt_SurplusBlocks", [&] { return One(N(most.parcels)); }},
      {"StageUI", "txt_PassCondition", [&] { return One(N(most.target) + "/" + N(most.target)); }},
      {"StageUI", "txt_CarNum",
       [&] {
         return One(s.Format(text_key::kHudCar, {N(most.cars), N(most.cars)}));
       }},
      {"StageUI", "txt_Rule", [] { return Rows("forbidden."); }},
      {"StageUI", "txt_Hp", [&] { return One(N(most.hearts)); }},
      {"StageUI", "txt_HintCount", [] { return One("99"); }},
      {"TipsWindow", "txt_TxtMode",
       [&] {
         auto texts = Rows("tips.");
         for (auto& tip : Rows("stage_tip.")) texts.push_back(tip);
         // This tip is put together from numbers as the game runs, so it is added with the two
         // highest stage ids; with 30 as the highest these are 29 and 30.
         texts.push_back(s.Format(text_key::kLockedStage, {N(most.stageID - 1), N(most.stageID)}));
         return texts;
       }},
      {"ReportWindow", "txt_LoseReason", [] { return Rows("report.lose_"); }},
      {"ReportWindow", "txt_PassCoin", [&] { return One(N(most.coins)); }},
      {"ReportWindow", "txt_LevelUpCoin", [&] { return One(N(most.levelReward)); }},
      {"ReportWindow", "txt_Level", [&] { return One(N(most.level)); }},
      {"ReportWindow", "txt_Exp", [&] { return One(N(most.xp) + "/" + N(most.xp)); }},
      {"TimeRewardWindow", "txt_Time",
       [&] {
         return One(net::quillfen::TimeFormateTools::Instance().FormateTime(
             maxHour * 3600.0, net::quillfen::TimeUnit::Second, 3));
       }},
      {"TimeRewardWindow", "txt_coin", [&] { return One(N(reward)); }},
      {"AdsWindow", "txt_GetByAdsNum", [&] { return One(N(10 * most.cost)); }},
  };
  // The smallest a shrinking label may get: 12 CSS pixels on a 390-pixel-wide phone.
  const float floor = 12.0f * 1080 / 390;

  const auto texts = EveryText(app);
  for (const char* language : {"en", "zh"}) {
    StringTools::Instance().SetLanguage(language);
    app.Run(1);
    for (const Written& w : written) {
      const std::string where = std::string(language) + ": " + w.window + "/" + w.label;
      int labels = 0;
      for (auto* text : texts) {
        // Label names repeat: txt_StageName exists in StageWindow, DailyWindow and StageUI. The
        // name only preselects, and the window found below decides.
        if (text->GetNode()->Name() != w.label) continue;
        // The label belongs to the nearest window above it (windows hold windows).
        const engine::Node* window = text->GetNode()->Parent();
        while (window && !window->GetComponent<net::quillfen::UIBase>()) window = window->Parent();
        // Only the nearest window counts, so a label inside a StageSlot is not taken for one of
        // the window that holds the slot.
        if (!window || window->Name() != w.window) continue;
        ++labels;
        // Kept from before any shrinking, as the size each fit starts from and the one put back
        // afterwards.
        const float fontSize = text->FontSize();
        for (const std::string& t : w.texts()) {
          if (!w.fitsOnOneLine) {
            EXPECT_TRUE(Fits(*text, t)) << where;
            continue;
          }
          // This branch calls the same fitting function with each text, and restores both text and
          // size at the end so that one long text can't shrink the next.
          const std::string shown = text->GetText();
          text->SetText(t);
          FitTextOnOneLine(*text, fontSize);
          // The limit is 12 x 1080 / 390, about 33.2 units of the layout. Shrinking alone could
          // make nearly any text fit, so the size needs a lower bound of its own.
          EXPECT_GE(text->FontSize(), floor)
              << where << ": \"" << t << "\" shrinks below 12 CSS pixels";
          // Measured at the size just fitted, since Fits changes the text but not the font.
          EXPECT_TRUE(Fits(*text, t)) << where;
          text->SetText(shown);
          text->FontSize(fontSize);
        }
      }
      // A label that was renamed or moved to another window would otherwise be skipped without a
      // word.
      EXPECT_GT(labels, 0) << where << ": no such label";
      // Catches a key prefix that matches no row of this language's table, where the loop above
      // would have had nothing to check.
      EXPECT_FALSE(w.texts().empty()) << where << ": nothing to write";
    }
  }
}

}  // namespace

#endif
