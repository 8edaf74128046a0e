// The gold on the main menu stays on one line of its bar, however wide the amount.
#include <gtest/gtest.h>

#include "MenuTestSupport.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Widgets.hpp"

namespace {

class GoldLabel : public menu_test::Screens, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(GoldLabel, FitsItsBarOnOneLine) {
  std::int64_t gold = GetParam();
  // Written before Start so that the game loads it. With isGetInitGuid true the starting gold
  // counts as already granted and the amount stays as given.
  testing_support::WriteFile(
      SaveFolder(), "PlayerData.json",
      R"({"stageData":{},"passGuides":{"0":true},"getChapterBox":{},"isShowPhone":false,)"
      R"("showTime":"2026-01-01T00:00:00+00:00","totalXP":0,)"
      R"("lastGetTimeReword":"2026-01-01T00:00:00+00:00","isGetInitGuid":true})");
  testing_support::WriteFile(
      SaveFolder(), "Knapsack.json",
      R"([{"id":50002,"name":"Gold","num":)" + std::to_string(gold) + R"(,"desc":""}])");
  Start();
  auto* node = Find("MainUI/txt_coin");
  ASSERT_NE(node, nullptr);
  auto* label = node->GetComponent<engine::Text>();
  float room = label->GetRect()->Size().x;
  // Measured first with the label's own wrapping, then with none, at the same width: equal heights
  // mean that the text did not break.
  engine::Vec2 wrapped = label->PreferredSize(room);
  label->Wrap(false);
  engine::Vec2 line = label->PreferredSize(room);
  EXPECT_EQ(wrapped.y, line.y) << label->GetText() << " takes more than one line";
  EXPECT_LE(line.x, room) << label->GetText() << " is wider than its bar";
  // Short amounts keep the bar's full size.
  if (gold < 100'000) {
    EXPECT_EQ(label->FontSize(), 52) << label->GetText();
  }
}

// The first two amounts are below 100'000 and must keep size 52; the others may shrink. Eighteen
// nines still fit in an int64.
INSTANTIATE_TEST_SUITE_P(Amounts, GoldLabel,
                         ::testing::Values(300, 99'999, 999'995, 999'999, 123'456'789,
                                           999'999'999'999'999'999));

}  // namespace
