// The daily delivery's verdict as `--daily` prints it: the same line for a date on every
// run and platform, drawn and proven with integers and quarter seconds only.
#include <gtest/gtest.h>

#include "app/StageModel.hpp"
#include "data/StageTools.hpp"
#include "progress/DailyDelivery.hpp"
#include "support/TestApp.hpp"

namespace {

std::string VerdictOf(const char* date) {
  testing_support::TestApp t;
  DailyDelivery::Instance().SetProver([](const StageItem& stage, std::uint64_t seed) {
    return app::PlayStageModel(stage, seed).win;
  });
  return DailyDelivery::VerdictJson(DailyDelivery::Instance().Prove(*LocalDay::Parse(date)));
}

TEST(DailyVerdict, AFixedDateGivesTheSameStageAndVerdictOnEveryRun) {
  // Written down once: a change here means players on two builds get two stages.
  const std::string expected =
      R"({"date":"2027-02-10","level":2,"candidate":1,"stage":{"id":1000,)"
      R"("name":"Daily Delivery","baseIDs":"16,14,3","blockIDs":"3,5,6,7,8,15,16,18,30",)"
      R"("totalNum":24,"minNum":15,"blockSpan":2.75,"moveTime":7.0,"hazardIds":"53:5",)"
      R"("playerHP":3,"xp":150,)"
      R"("coin":"20,150,225,300","cost":0},"played":5,"won":5})";
  EXPECT_EQ(VerdictOf("2027-02-10"), expected);
  EXPECT_EQ(VerdictOf("2027-02-10"), expected) << "a second run";
  EXPECT_NE(VerdictOf("2027-02-11"), expected) << "the next day differs";
}

TEST(DailyVerdict, WithoutAProverNothingIsOffered) {
  testing_support::TestApp t;
  auto verdict = DailyDelivery::Instance().Prove(LocalDay{2027, 2, 10});
  EXPECT_EQ(verdict.candidate, -1);
  EXPECT_FALSE(verdict.stage);
}

// The stage model stands in for the bot: it wins the gentle early stages and loses a
// stage whose target no car can hold.
TEST(StageModel, WinsEasyStagesAndLosesImpossibleOnes) {
  testing_support::TestApp t;
  for (std::int32_t id : {1, 2, 3, 4, 5}) {
    const StageItem* stage = StageTools::Instance().GetStageItem(id);
    ASSERT_TRUE(stage);
    for (std::uint64_t seed = 1; seed <= 4; ++seed)
      EXPECT_TRUE(app::PlayStageModel(*stage, seed).win) << "stage " << id << " seed " << seed;
  }
  StageItem impossible = *StageTools::Instance().GetStageItem(5);
  impossible.minNum = impossible.totalNum;  // every parcel, forbidden ones included
  EXPECT_FALSE(app::PlayStageModel(impossible, 1).win);
  StageItem noCar = *StageTools::Instance().GetStageItem(5);
  noCar.baseIDArr = {404};
  EXPECT_FALSE(app::PlayStageModel(noCar, 1).win);
}

}  // namespace
