// The starting gold is paid once per player: a bag that holds gold has had it, even
// when the player record lost the mark or could not be read.
#include <gtest/gtest.h>

#include "MenuTestSupport.hpp"
#include "data/GameSettingTools.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"

namespace {

struct RecordCase {
  const char* name;
  const char* playerData;  // "" for no file
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class StartingGold : public menu_test::Screens, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(StartingGold, IsNotPaidAgainIntoABagThatHoldsGold) {
  if (*GetParam().playerData)
    testing_support::WriteFile(SaveFolder(), "PlayerData.json", GetParam().playerData);
  testing_support::WriteFile(SaveFolder(), "Knapsack.json",
                             R"([{"id":50002,"name":"Gold","num":300,"desc":""}])");
  Start();
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), 300);
  EXPECT_TRUE(PlayerDataCtl::Instance().IsGetInitGuid()) << "the mark is set again";
}

INSTANTIATE_TEST_SUITE_P(
    Records, StartingGold,
    ::testing::Values(
        RecordCase{"NoRecord", ""}, RecordCase{"NotJson", "{\"stageData\":"},
        RecordCase{"MemberOfTheWrongType",
                   R"({"stageData":{"1":3},"passGuides":{"0":true},"getChapterBox":{},)"
                   R"("isShowPhone":true,"showTime":"2026-01-01T00:00:00+00:00","totalXP":"50",)"
                   R"("lastGetTimeReword":"2026-01-01T00:00:00+00:00","isGetInitGuid":"yes"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bag without gold is a new player's, or one who spent it all: the gold is paid.
TEST_F(StartingGold, IsPaidIntoABagWithoutGold) {
  testing_support::WriteFile(SaveFolder(), "Knapsack.json", "[]");
  Start();
  EXPECT_EQ(KnapsackCtl::Instance().GetGold(), GameSettingTools::Instance().InitGold());
}

}  // namespace
