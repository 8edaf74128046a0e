// The daily delivery's rules without the screens: calendar days, the stages drawn for
// a date, and which days may be played, with the streak they make.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "ProgressTestSupport.hpp"
#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "engine/Json.hpp"
#include "progress/DailyDelivery.hpp"
#include "stage/GameCtl.hpp"
#include "support/TestApp.hpp"

namespace {

// Each text goes through Parse, and the valid ones must come back unchanged from Text and step to
// the right Next. The February pair shows the leap rule: 2027-02-28 steps to 1 March, 2028-02-28
// to the 29th. The invalid ones cover a day or month that doesn't exist, a missing leading zero,
// trailing text, year 0, wrong separators and the empty string.
TEST(LocalDayText, ReadsRealDaysOnlyAndStepsOverMonthsAndYears) {
  struct Case {
    const char* text;
    bool valid;
    const char* next;
  };
  for (const Case& c :
       {Case{"2027-02-28", true, "2027-03-01"}, Case{"2028-02-28", true, "2028-02-29"},
        Case{"2026-12-31", true, "2027-01-01"}, Case{"0001-01-01", true, "0001-01-02"},
        Case{"2027-02-29", false, ""}, Case{"2027-13-01", false, ""}, Case{"2027-1-01", false, ""},
        Case{"2027-01-01x", false, ""}, Case{"0000-01-01", false, ""},
        Case{"2027/01/01", false, ""}, Case{"", false, ""}}) {
    auto day = LocalDay::Parse(c.text);
    ASSERT_EQ(day.has_value(), c.valid) << c.text;
    // An invalid text leaves no value to dereference, so the checks below are for valid cases.
    if (!day) continue;
    EXPECT_EQ(day->Text(), c.text);
    EXPECT_EQ(day->Next().Text(), c.next) << c.text;
  }
}

// Slides the shape over the bed and returns true at the first offset where each 1 of the shape
// lands on a 1 of the bed. The shape is tried as it stands, without turning it. For example
// {{1,1}} on {{0,1,1}} fails at column 0, because the bed holds 0 there, and fits at column 1. An
// empty bed gives false.
bool Fits(const CellGrid& shape, const CellGrid& bed) {
  for (std::size_t di = 0; di < bed.size(); ++di)
    for (std::size_t dj = 0; dj < bed[di].size(); ++dj) {
      bool ok = true;
      // Cells of the shape that aren't 1 are skipped, so they may hang over the bed's right or
      // lower edge. For a 1, the bounds come before the read of the bed in the && chain, which
      // keeps the index in range even when the bed's rows differ in length.
      for (std::size_t i = 0; i < shape.size(); ++i)
        for (std::size_t j = 0; j < shape[i].size(); ++j)
          if (shape[i][j] == 1)
            ok = ok && di + i < bed.size() && dj + j < bed[di + i].size() &&
                 bed[di + i][dj + j] == 1;
      if (ok) return true;
    }
  return false;
}

// Draws both candidates for 365 days, 730 stages in all, and checks each against the car and shape
// tables.
TEST(DailyStages, EveryCandidateOfAYearIsAPlayableStageWhoseShapesFitEveryCar) {
  testing_support::TestApp t;
  LocalDay day{2027, 1, 1};
  std::set<std::string> stages;
  for (int d = 0; d < 365; ++d, day = day.Next())
    for (int candidate = 0; candidate < 2; ++candidate) {
      auto stage = DailyDelivery::MakeStage(day, candidate);
      ASSERT_TRUE(stage) << day.Text();
      EXPECT_TRUE(GameCtl::CheckStagePlayable(*stage).empty()) << day.Text();
      EXPECT_EQ(stage->id, DailyDelivery::kStageID);
      // The list needs an entry for each index from 0 to playerHP: with 3 hearts, at least 4
      // coins.
      ASSERT_GE(stage->coins.size(), static_cast<std::size_t>(stage->playerHP + 1));
      std::int32_t forbidden = 0;
      for (auto& [shape, count] : stage->hazardIdMap) forbidden += count;
      // For example, 30 parcels with 6 forbidden and a target of 20 leave 30 - 6 - 20 = 4 that may
      // be missed.
      EXPECT_EQ(stage->totalNum - forbidden - stage->minNum, 4) << "four parcels may pass";
      for (auto car : stage->baseIDArr) {
        const CarDataItem* row = CarDataTools::Instance().GetCarDataItem(car);
        // The lookup returns a pointer, so it's checked before the shape loops read the car's
        // cells through it.
        ASSERT_TRUE(row);
        for (auto shape : stage->blockIDArr)
          EXPECT_TRUE(
              Fits(BaseBlockDataTools::Instance().GetBaseBlockDataItem(shape)->BlockDataList,
                   row->BlockDataList))
              << day.Text() << ": shape " << shape << " on car " << car;
        for (auto& [shape, count] : stage->hazardIdMap)
          EXPECT_TRUE(
              Fits(BaseBlockDataTools::Instance().GetBaseBlockDataItem(shape)->BlockDataList,
                   row->BlockDataList))
              << day.Text() << ": forbidden shape " << shape << " on car " << car;
      }
      // The compact JSON text serves as the stage's identity, so two stages count as one when
      // their texts are equal.
      stages.insert(engine::json::ToJson(*stage));
    }
  // Of the 730 stages, up to 29 may repeat an earlier one before this fails.
  EXPECT_GT(stages.size(), 700u) << "the days differ";
}

// First pins Level to known dates, with Monday as 0 and Sunday as 6, then compares averages over a
// year of stages. Level is asked before any app exists, whereas MakeStage is called with one
// running.
TEST(DailyStages, GrowHarderThroughTheWeekFromMondayToSunday) {
  for (auto [day, level] : {std::pair{LocalDay{2027, 1, 4}, 0}, {LocalDay{2027, 1, 10}, 6},
                            {LocalDay{2024, 2, 29}, 3}, {LocalDay{2000, 1, 1}, 5},
                            {LocalDay{2026, 12, 31}, 3}})
    EXPECT_EQ(DailyDelivery::Level(day), level) << day.Text();
  // A year of first candidates, summed by weekday: the cars' share the target fills, the
  // forbidden parcels and the ride.
  testing_support::TestApp t;
  // The arrays are indexed by Level, so slot 0 gathers the Mondays and slot 6 the Sundays.
  double fill[7] = {}, forbidden[7] = {}, ride[7] = {};
  int days[7] = {};
  LocalDay day{2027, 1, 1};
  // 364 days are exactly 52 weeks, so each weekday comes up 52 times. A 365th day would give the
  // starting weekday one more.
  for (int d = 0; d < 364; ++d, day = day.Next()) {
    auto stage = DailyDelivery::MakeStage(day, 0);
    ASSERT_TRUE(stage);
    const int level = DailyDelivery::Level(day);
    int cells = 0;
    for (auto car : stage->baseIDArr)
      for (auto& row : CarDataTools::Instance().GetCarDataItem(car)->BlockDataList)
        for (auto v : row) cells += v == 1;
    // The cells are summed over the stage's cars, and the cast keeps the fraction: 18 of 24 cells
    // gives 0.75, where integer division would give 0.
    fill[level] += static_cast<double>(stage->minNum) / cells;
    for (auto& [shape, count] : stage->hazardIdMap) forbidden[level] += count;
    ride[level] += stage->moveTime;
    ++days[level];
  }
  // Starts at 1 because each day is compared with the one before it. Equal rides pass, so the belt
  // may keep its speed from one day to the next but not slow down on average.
  for (int level = 1; level < 7; ++level) {
    SCOPED_TRACE("weekday " + std::to_string(level));
    EXPECT_EQ(days[level], 52);
    EXPECT_LE(ride[level] / days[level], ride[level - 1] / days[level - 1]) << "a faster belt";
  }
  // Fill and forbidden goods are compared between Monday and Sunday alone, so the days between may
  // go up and down. The Sunday average must exceed Monday's by more than 2 forbidden parcels.
  EXPECT_GT(fill[6] / days[6], fill[0] / days[0]) << "fuller cars on a Sunday";
  EXPECT_GT(forbidden[6] / days[6], forbidden[0] / days[0] + 2) << "more forbidden goods";
}

// A day on the headless clock: noon UTC.
void SetDay(testing_support::TestApp& t, LocalDay day) {
  using namespace std::chrono;
  // Noon leaves room on both sides: a local offset of less than twelve hours either way still
  // gives the same calendar date.
  auto date = sys_days{year{day.year} / month{static_cast<unsigned>(day.month)} /
                       std::chrono::day{static_cast<unsigned>(day.day)}};
  // Sets the clock outright instead of advancing it, so a test can also move to an earlier day.
  t.Platform().SetClock(time_point_cast<engine::Ticks>(date + 12h));
}

// Plays the days in order on one save, each day if it is offered; the streak after each.
struct Days {
  // The three lists run in parallel: entry i of offered and streaks belongs to days[i], so they
  // need the same length.
  std::vector<LocalDay> days;
  std::vector<bool> offered;
  std::vector<std::int32_t> streaks;
};

class DailyDays : public ::testing::TestWithParam<Days> {};

// Walks one case's days on a single save, so each day meets the state the earlier ones left. The
// streak is checked after days that weren't offered too, where it must stay as it was.
TEST_P(DailyDays, EachDayIsPlayedOnceAndTheStreakCountsDaysInARow) {
  testing_support::TestApp t;
  auto& daily = DailyDelivery::Instance();
  int proofRuns = 0;
  // Approves whatever it's asked and counts the calls, so whether a day is offered depends on the
  // calendar rules and not on the stage's difficulty.
  daily.SetProver([&](const StageItem&, std::uint64_t) {
    ++proofRuns;
    return true;
  });
  const Days& p = GetParam();
  for (std::size_t i = 0; i < p.days.size(); ++i) {
    SetDay(t, p.days[i]);
    // An offer has to be proven before it appears, so Update runs once per proof seed before
    // Offered is asked.
    for (int k = 0; k < DailyDelivery::kProofSeeds; ++k) daily.Update();
    EXPECT_EQ(daily.Offered() != nullptr, p.offered[i]) << p.days[i].Text();
    auto stage = daily.Begin();
    EXPECT_EQ(stage.has_value(), p.offered[i]) << p.days[i].Text();
    // Holds on both paths: after a successful Begin the day is taken, and a day that wasn't
    // offered doesn't open on a second try.
    EXPECT_FALSE(daily.Begin()) << "a day begins once";
    if (stage) daily.Finish(3);
    EXPECT_EQ(daily.Data().streak, p.streaks[i]) << p.days[i].Text();
  }
  // Without this, the test would also pass if days were offered without asking the prover.
  EXPECT_GT(proofRuns, 0);
}

// D1 to D3 are consecutive and D5 leaves out 4 March, which gives the cases both unbroken runs and
// gaps.
const LocalDay D1{2027, 3, 1}, D2{2027, 3, 2}, D3{2027, 3, 3}, D5{2027, 3, 5};
INSTANTIATE_TEST_SUITE_P(
    Cases, DailyDays,
    ::testing::Values(Days{{D1, D2, D3}, {true, true, true}, {1, 2, 3}},
                      Days{{D1, D3}, {true, true}, {1, 1}},  // a gap
                      Days{{D1, D1}, {true, false}, {1, 1}},
                      // the clock set back: the earlier days stay played
                      Days{{D5, D3, D2, D5}, {true, false, false, false}, {1, 1, 1, 1}}));

// The saved day "2027-03-0x" doesn't parse, so it's emptied and its streak of 9 goes to 0, while
// the best streak of 9 stands on its own and is kept. The file is written before DailyDelivery is
// first used, so that its data comes from it.
TEST(DailySave, AResultIsKeptAcrossARestartAndADamagedDayIsDropped) {
  {
    testing_support::TestApp t;
    testing_support::WriteFile(t.DataDir(), "Datas/Daily.json",
                               R"({"lastDay":"2027-03-0x","streak":9,"bestStreak":9})");
    SetDay(t, D1);
    auto& daily = DailyDelivery::Instance();
    EXPECT_EQ(daily.Data().lastDay, "");
    EXPECT_EQ(daily.Data().streak, 0) << "a streak up to a day nobody can read starts again";
    EXPECT_EQ(daily.Data().bestStreak, 9);
    daily.SetProver([](const StageItem&, std::uint64_t) { return true; });
    for (int k = 0; k < DailyDelivery::kProofSeeds; ++k) daily.Update();
    ASSERT_TRUE(daily.Begin());
    daily.Finish(2);
    daily.Finish(3);  // one result a day
    // Reads the file itself rather than Data(), so it proves that the result reached the disk. The
    // hearts must be 2, from the first Finish.
    auto saved = engine::json::Parse(progress_test::ReadText(t.DataDir() / "Datas/Daily.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["lastDay"], "2027-03-01");
    EXPECT_EQ((*saved)["lastHearts"], 2);
  }
}

// Begin leaves behind a day and a candidate number, and Resumable rebuilds the stage from these
// two. The JSON texts are compared to show that the rebuilt stage is the same in all it writes.
TEST(DailySave, TheDayBegunIsPlayedOnAfterARestartOnlyUntilItsResultIsIn) {
  testing_support::TestApp t;
  SetDay(t, D1);
  auto& daily = DailyDelivery::Instance();
  daily.SetProver([](const StageItem&, std::uint64_t) { return true; });
  for (int k = 0; k < DailyDelivery::kProofSeeds; ++k) daily.Update();
  std::optional<StageItem> begun = daily.Begin();
  ASSERT_TRUE(begun && daily.LastBegun());
  // A copy, so the day and candidate stay available for the last check after Finish has changed
  // the state.
  const DailyDelivery::Begun how = *daily.LastBegun();
  std::optional<StageItem> again = daily.Resumable(how.day, how.candidate);
  ASSERT_TRUE(again);
  EXPECT_EQ(engine::json::ToJson(*again), engine::json::ToJson(*begun)) << "the same stage";
  EXPECT_FALSE(daily.Resumable(how.day.Next(), how.candidate)) << "not another day";
  // A result of 0 hearts closes the day just as a win does.
  daily.Finish(0);
  EXPECT_FALSE(daily.Resumable(how.day, how.candidate)) << "its result is in: never again";
}

// Plays the day on the headless clock when it is offered; whether it was.
bool PlayDay(testing_support::TestApp& t, LocalDay day, std::int32_t hearts) {
  // Runs the whole sequence a day needs: clock, prover, proof updates, Begin, Finish. When Begin
  // gives nothing it returns false before Finish, so a refused day records no result.
  SetDay(t, day);
  auto& daily = DailyDelivery::Instance();
  daily.SetProver([](const StageItem&, std::uint64_t) { return true; });
  for (int k = 0; k < DailyDelivery::kProofSeeds; ++k) daily.Update();
  if (!daily.Begin()) return false;
  daily.Finish(hearts);
  return true;
}

// With the clock at 1 March 2027 and a last day in 2099, 1 March is refused, 2 March starts a
// streak of 1 and 3 March makes it 2. The best streak of 40 survives throughout.
TEST(DailySave, ALastDayInTheFutureCountsAsTodayAndTheStreakStartsAgain) {
  testing_support::TestApp t;
  testing_support::WriteFile(t.DataDir(), "Datas/Daily.json",
                             R"({"lastDay":"2099-12-31","streak":40,"bestStreak":40})");
  SetDay(t, D1);
  auto& daily = DailyDelivery::Instance();
  EXPECT_EQ(daily.LiveStreak(), 0);
  EXPECT_FALSE(PlayDay(t, D1, 3)) << "the day the clock came back counts as played";
  EXPECT_TRUE(PlayDay(t, D2, 3)) << "the next day is open, not the year 2099";
  EXPECT_EQ(daily.Data().lastDay, "2027-03-02");
  EXPECT_EQ(daily.Data().streak, 1);
  EXPECT_EQ(daily.Data().bestStreak, 40);
  EXPECT_TRUE(PlayDay(t, D3, 3));
  EXPECT_EQ(daily.Data().streak, 2);
}

// 2147483647 is the largest 32-bit signed number, so adding one more would overflow. The day
// played directly follows the saved one: after a gap the streak would restart at 1 and its limit
// wouldn't be tested.
TEST(DailySave, TheCountsStopAtTheLargestNumberInsteadOfTurningNegative) {
  testing_support::TestApp t;
  testing_support::WriteFile(t.DataDir(), "Datas/Daily.json",
                             R"({"lastDay":"2027-03-01","streak":2147483647,)"
                             R"("bestStreak":2147483647,"daysPlayed":2147483647,)"
                             R"("daysWon":2147483647})");
  ASSERT_TRUE(PlayDay(t, D2, 2));
  const DailyData& data = DailyDelivery::Instance().Data();
  EXPECT_EQ(data.streak, INT32_MAX);
  EXPECT_EQ(data.bestStreak, INT32_MAX);
  EXPECT_EQ(data.daysPlayed, INT32_MAX);
  EXPECT_EQ(data.daysWon, INT32_MAX);
  // The saved numbers are checked as well as those in memory, since the next start reads the file.
  auto saved = engine::json::Parse(progress_test::ReadText(t.DataDir() / "Datas/Daily.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["streak"], INT32_MAX);
  EXPECT_EQ((*saved)["daysWon"], INT32_MAX);
}

}  // namespace
