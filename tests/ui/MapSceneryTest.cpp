// Every chapter panel laid out on a 16:9 and a tall phone: no piece of a map's scenery
// lies over a stage button or its hearts, the DAILY button or the timed reward.
// Scenery is every shape of the picture but the road and the ground (class "road" or
// "ground" in the picture's file).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "MenuTestSupport.hpp"
#include "engine/Canvas.hpp"
#include "engine/RectTransform.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/TimeRewordCtl.hpp"
#include "support/TestApp.hpp"
#include "ui/MainUI.hpp"
#include "ui/StageGroup.hpp"

namespace {

// Left, top, right, bottom in the picture's own pixels (y down, 1080 x 1400).
using Box = std::array<double, 4>;

// The text of attribute `name` in one element ("" when it has none).
std::string Text(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  auto at = element.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return element.substr(at, element.find('"', at) - at);
}

double Attribute(const std::string& element, const std::string& name) {
  return std::atof(Text(element, name).c_str());
}

// The box of a path's points (absolute commands M, L, H, V, C, Q, Z), its stroke included.
Box PathBox(const std::string& d, double stroke) {
  Box box{1e9, 1e9, -1e9, -1e9};
  char command = 'M';
  std::vector<double> numbers;
  auto flush = [&] {
    if (command == 'H' || command == 'V') {
      for (double v : numbers) {
        int axis = command == 'H' ? 0 : 1;
        box[axis] = std::min(box[axis], v);
        box[axis + 2] = std::max(box[axis + 2], v);
      }
    } else {
      for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        box[0] = std::min(box[0], numbers[i]);
        box[2] = std::max(box[2], numbers[i]);
        box[1] = std::min(box[1], numbers[i + 1]);
        box[3] = std::max(box[3], numbers[i + 1]);
      }
    }
    numbers.clear();
  };
  for (std::size_t i = 0; i < d.size();) {
    char c = d[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      flush();
      command = c;
      ++i;
    } else if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      char* end = nullptr;
      numbers.push_back(std::strtod(d.c_str() + i, &end));
      i = static_cast<std::size_t>(end - d.c_str());
    } else {
      ++i;
    }
  }
  flush();
  return {box[0] - stroke / 2, box[1] - stroke / 2, box[2] + stroke / 2, box[3] + stroke / 2};
}

std::vector<Box> Scenery(const std::string& svg) {
  std::vector<Box> boxes;
  for (auto at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    std::string e = svg.substr(at, svg.find('>', at) - at + 1);
    std::string kind = e.substr(1, e.find_first_of(" \t\n/>") - 1);
    if (kind != "rect" && kind != "circle" && kind != "path") continue;
    if (Text(e, "class") == "road" || Text(e, "class") == "ground") continue;
    double stroke = e.find(" stroke=") == std::string::npos ? 0 : Attribute(e, "stroke-width");
    if (kind == "rect") {
      double x = Attribute(e, "x"), y = Attribute(e, "y");
      boxes.push_back({x - stroke / 2, y - stroke / 2, x + Attribute(e, "width") + stroke / 2,
                       y + Attribute(e, "height") + stroke / 2});
    } else if (kind == "circle") {
      double r = Attribute(e, "r") + stroke / 2;
      boxes.push_back({Attribute(e, "cx") - r, Attribute(e, "cy") - r, Attribute(e, "cx") + r,
                       Attribute(e, "cy") + r});
    } else {
      boxes.push_back(PathBox(Text(e, "d"), stroke));
    }
  }
  return boxes;
}

// A node's rectangle on the screen, in pixels: left, bottom, right, top.
std::array<float, 4> ScreenRect(const engine::Node* node) {
  auto* rect = node ? node->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return {0, 0, 0, 0};
  auto corners = rect->WorldCorners();
  engine::Vec2 a = engine::CanvasToScreen(corners[0]), b = engine::CanvasToScreen(corners[2]);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

class MapScenery : public menu_test::Screens {};

TEST_F(MapScenery, LeavesEveryStageButtonItsHeartsAndTheMenusButtonsClear) {
  for (engine::ScreenSize phone : {engine::ScreenSize{1080, 1920}, engine::ScreenSize{1080, 2340}}) {
    SCOPED_TRACE(std::to_string(phone.height) + " high");
    screenAtStart = phone;
    // Every stage won with three hearts, so that every button shows its hearts; the timed
    // reward waits after five minutes.
    std::string results = "{";
    for (int i = 1; i <= 60; ++i) results += (i > 1 ? ",\"" : "\"") + std::to_string(i) + "\":3";
    testing_support::WriteFile(
        SaveFolder(), "PlayerData.json",
        R"({"stageData":)" + results +
            R"(},"passGuides":{"0":true},"getChapterBox":{},"isShowPhone":true,)"
            R"("showTime":"2026-01-01T00:00:00+00:00","totalXP":0,)"
            R"("isGetInitGuid":true})");
    Start();
    Platform().SetClock(engine::HeadlessPlatform::DefaultStart() + std::chrono::minutes(6));
    TimeRewordCtl::Instance()->currentTime = -1;
    // Any day's stage will do here: it is offered at once.
    DailyDelivery::Instance().SetProver([](const StageItem&, std::uint64_t) { return true; });
    Seconds(1);
    ASSERT_TRUE(Shown("con_TimeReward"));
    ASSERT_TRUE(Shown("con_Daily"));
    // The map opens on the last chapter: back to the first.
    for (int chapter = 6; chapter > 1; --chapter) Tap("btn_PrevChapter");
    for (int chapter = 1; chapter <= 6; ++chapter) {
      if (chapter > 1) Tap("btn_NextChapter");
      SCOPED_TRACE("chapter " + std::to_string(chapter));
      std::string file = "Chapter0" + std::to_string(chapter) + "Map.svg";
      auto scenery = Scenery(menu_test::ReadText(testing_support::ShippedAssets() /
                                                 "Texture/UI/Chapter" / file));
      ASSERT_GT(scenery.size(), 3u);
      StageGroup* group = MainUI::Instance()->ChapterPanel(static_cast<std::size_t>(chapter - 1));
      ASSERT_TRUE(group);
      engine::Node* panel = group->GetNode();
      // The picture on the screen: its pixels to the screen's.
      auto art = ScreenRect(panel->FindDeep("Art"));
      const double scale = (art[2] - art[0]) / 1080.0;
      auto toPicture = [&](const std::array<float, 4>& r) {
        return Box{(r[0] - art[0]) / scale, (art[3] - r[3]) / scale, (r[2] - art[0]) / scale,
                   (art[3] - r[1]) / scale};
      };
      std::vector<std::pair<std::string, Box>> keepClear = {
          {"timed reward", toPicture(ScreenRect(Find("con_TimeReward")))},
          {"daily", toPicture(ScreenRect(Find("con_Daily")))}};
      for (int p = 1; p <= 10; ++p) {
        std::string point = "con_Point" + std::string(p < 10 ? "0" : "") + std::to_string(p);
        auto* at = panel->FindDeep(point);
        auto* slot = at ? at->FindDeep("StageSlot") : nullptr;
        ASSERT_TRUE(slot) << point;
        keepClear.push_back({point, toPicture(ScreenRect(slot))});
        for (const char* heart : {"con_Heart1", "con_Heart2", "con_Heart3"})
          if (auto* h = slot->FindDeep(heart))
            keepClear.push_back({point + "/" + heart, toPicture(ScreenRect(h))});
      }
      for (const Box& s : scenery)
        for (const auto& [what, k] : keepClear)
          EXPECT_FALSE(s[0] < k[2] && k[0] < s[2] && s[1] < k[3] && k[1] < s[3])
              << file << ": scenery " << s[0] << "," << s[1] << " - " << s[2] << "," << s[3]
              << " lies over " << what;
    }
    Stop();
  }
}

}  // namespace
