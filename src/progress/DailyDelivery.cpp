/*
 * Builds one stage per calendar day from a seed made of the date and a candidate number, and keeps
 * the player's record of the days played. Update has the prover play the candidates, one run a
 * call, until one wins all its runs; from then on Offered hands that stage out while its day is
 * current and playable. Preview adds the pay, Begin books the day in the save before play starts,
 * and Finish enters the result. Resumable rebuilds a begun stage from its day and candidate
 * instead of storing it, so MakeStage has to give the same result for the same input.
 */
#include "progress/DailyDelivery.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/StageTools.hpp"
#include "engine/Json.hpp"
#include "engine/Log.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/PlayerDataTools.hpp"
#include "progress/SaveTypes.hpp"

namespace {

constexpr const char* kSaveName = "Daily";
constexpr std::int32_t kToolShape = 999;

std::chrono::year_month_day Civil(const LocalDay& d) {
  return std::chrono::year{d.year} / std::chrono::month{static_cast<unsigned>(d.month)} /
         std::chrono::day{static_cast<unsigned>(d.day)};
}

LocalDay FromCivil(std::chrono::year_month_day ymd) {
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// FNV-1a, 64 bits: the seed of a date's candidate.
std::uint64_t Hash(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

int CellCount(const CellGrid& grid) {
  int n = 0;
  for (auto& row : grid)
    for (auto v : row) n += v == 1 ? 1 : 0;
  return n;
}

// Whether the shape, as it comes (parcels are not turned), fits the empty bed somewhere.
bool Fits(const CellGrid& shape, const CellGrid& bed) {
  const int rows = static_cast<int>(bed.size());
  for (int di = 0; di < rows; ++di)
    for (int dj = 0; dj < static_cast<int>(bed[static_cast<std::size_t>(di)].size()); ++dj) {
      bool ok = true;
      for (std::size_t i = 0; i < shape.size() && ok; ++i)
        for (std::size_t j = 0; j < shape[i].size() && ok; ++j) {
          // Only cells holding 1 need room; the shape's empty corners may lie over a gap or past
          // the far edges.
          if (shape[i][j] != 1) continue;
          auto r = static_cast<std::size_t>(di) + i, c = static_cast<std::size_t>(dj) + j;
          // Rows may differ in length, so the column is checked against the row it falls in.
          ok = r < bed.size() && c < bed[r].size() && bed[r][c] == 1;
        }
      if (ok) return true;
    }
  return false;
}

bool FitsAll(const CellGrid& shape, const std::vector<const CarDataItem*>& cars) {
  return std::all_of(cars.begin(), cars.end(),
                     [&](const CarDataItem* car) { return Fits(shape, car->BlockDataList); });
}

// Draws `count` of `from` without repeats, kept in the order of `from`.
template <class T>
std::vector<T> Pick(std::vector<T> from, std::size_t count, DailyRandom& random) {
  count = std::min(count, from.size());
  // A partial Fisher-Yates shuffle: slot i swaps with a random slot from i to the end, so no slot
  // is drawn twice, and the rest is cut off.
  for (std::size_t i = 0; i < count; ++i)
    std::swap(from[i], from[i + random.Below(from.size() - i)]);
  from.resize(count);
  return from;
}

std::string Join(const std::vector<std::int32_t>& ids) {
  std::string text;
  for (auto id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

}  // namespace

std::string LocalDay::Text() const {
  char buffer[16];
  // Zero padding gives the ten characters Parse expects, such as 2024-03-07, and lets Resumable
  // compare days as text.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

std::optional<LocalDay> LocalDay::Parse(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t length) {
    int v = 0;
    for (std::size_t i = from; i < from + length; ++i) {
      // The -1 for a non-digit is caught by the check for values below 1, before Civil casts the
      // parts to unsigned.
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  LocalDay d{number(0, 4), number(5, 2), number(8, 2)};
  if (d.year < 1 || d.month < 1 || d.day < 1) return std::nullopt;
  // Refuses days the calendar does not have, such as 2023-02-30.
  if (!Civil(d).ok()) return std::nullopt;
  return d;
}

LocalDay LocalDay::Today() {
  LocalDateTime now = LocalDateTime::Now();
  // The offset is added before rounding down to whole days, so the date turns at local midnight.
  auto local = now.Instant() + now.Offset();
  return FromCivil(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(local)});
}

LocalDay LocalDay::Next() const {
  // Counting in days carries over month and year ends: 2023-12-31 gives 2024-01-01.
  return FromCivil(
      std::chrono::year_month_day{std::chrono::sys_days{Civil(*this)} + std::chrono::days{1}});
}

int LocalDay::Weekday() const {
  // The ISO encoding runs from 1 for Monday to 7 for Sunday, so the result is 0 to 6.
  return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{Civil(*this)}}.iso_encoding()) - 1;
}

std::uint64_t DailyRandom::Next() {
  // SplitMix64: the state steps by a fixed constant and the output is a scrambled copy of it, so
  // the sequence follows from the seed alone.
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t DailyRandom::Below(std::uint64_t n) {
  // Nothing is drawn when n is 0, so the state does not advance then.
  return n == 0 ? 0 : Next() % n;
}

void DailyDelivery::Init() {
  if (auto saved = PlayerDataTools::Instance().LoadPlayerData<DailyData>(kSaveName)) {
    data_ = std::move(*saved);
    // A day that cannot be read counts as none played; the streak starts again.
    if (!data_.lastDay.empty() && !LocalDay::Parse(data_.lastDay)) {
      engine::log::Error("Daily.json: lastDay \"" + data_.lastDay + "\" is not a date; ignored");
      // An empty lastDay makes CanPlay accept any day; the best streak and the totals are kept.
      data_.lastDay.clear();
      data_.streak = 0;
    }
  }
}

void DailyDelivery::Save() {
  PlayerDataTools::Instance().SavePlayerData(data_, kSaveName);
}

void DailyDelivery::SetProver(Prover prover) {
  prover_ = std::move(prover);
  // Runs won under the former prover no longer count: without a proof day Offered gives nothing,
  // and the next Update on a playable day starts over.
  proofDay_.reset();
}

std::optional<StageItem> DailyDelivery::MakeStage(const LocalDay& day, int candidate) {
  // Each draw below takes the next number of this one sequence. Adding, removing or reordering a
  // draw changes the stages of all dates, including one that was begun and is to be resumed.
  DailyRandom random(Hash("daily:" + day.Text() + ":" + std::to_string(candidate)));

  // Two to four cars, none of them the big lorry of the first stage.
  std::vector<const CarDataItem*> carRows;
  for (auto& car : CarDataTools::Instance().carDataItems)
    if (CellCount(car.BlockDataList) < 70) carRows.push_back(&car);
  // Sorted by id, so the draw does not hang on the order of the rows in the table.
  std::sort(carRows.begin(), carRows.end(),
            [](const CarDataItem* a, const CarDataItem* b) { return a->id < b->id; });
  if (carRows.empty()) return std::nullopt;
  std::vector<const CarDataItem*> cars;
  const auto carCount = 2 + random.Below(3);
  // The same car may be drawn more than once.
  for (std::uint64_t i = 0; i < carCount; ++i)
    cars.push_back(carRows[random.Below(carRows.size())]);

  // Six to ten normal shapes that fit every car.
  std::vector<const BaseBlockDataItem*> shapes;
  for (auto& shape : BaseBlockDataTools::Instance().baseBlockDataItems)
    if (shape.blockType == 0 && shape.id != kToolShape && FitsAll(shape.BlockDataList, cars))
      shapes.push_back(&shape);
  // With three to five shapes left, Pick simply takes them all; with fewer the candidate has no
  // stage.
  if (shapes.size() < 3) return std::nullopt;
  auto pool = Pick(shapes, 6 + random.Below(5), random);
  std::sort(pool.begin(), pool.end(),
            [](const BaseBlockDataItem* a, const BaseBlockDataItem* b) { return a->id < b->id; });

  // One kind of forbidden goods, in one or two of its shapes, three to six parcels.
  const auto& kinds = ForbiddenTools::Instance().forbiddenItems;
  std::vector<std::int32_t> hazardShapes;
  // Starts at a random kind and walks round until one has a fitting shape: with four kinds and
  // first = 3 the order is 3, 0, 1, 2. If none has, the stage goes without forbidden goods.
  for (std::size_t k = 0, first = random.Below(kinds.size()); k < kinds.size(); ++k) {
    const std::int32_t kind = kinds[(first + k) % kinds.size()].id;
    std::vector<std::int32_t> ofKind;
    for (auto& shape : BaseBlockDataTools::Instance().baseBlockDataItems)
      if (shape.blockType == kind && FitsAll(shape.BlockDataList, cars)) ofKind.push_back(shape.id);
    if (ofKind.empty()) continue;
    hazardShapes = Pick(ofKind, 1 + random.Below(2), random);
    break;
  }
  const int level = Level(day);
  // Level 0 gives 3 to 5 parcels, level 6 gives 6 to 8.
  const std::int32_t forbidden =
      hazardShapes.empty() ? 0 : 3 + level / 2 + static_cast<std::int32_t>(random.Below(3));

  StageItem stage;
  stage.id = kStageID;
  stage.name = "Daily Delivery";
  for (auto* car : cars) stage.baseIDArr.push_back(car->id);
  for (auto* shape : pool) stage.blockIDArr.push_back(shape->id);
  stage.baseIDs = Join(stage.baseIDArr);
  stage.blockIDs = Join(stage.blockIDArr);
  for (std::size_t i = 0; i < hazardShapes.size(); ++i) {
    // The first shape takes the remainder: 7 parcels over two shapes become 4 and 3.
    std::int32_t count = forbidden / static_cast<std::int32_t>(hazardShapes.size()) +
                         (i == 0 ? forbidden % static_cast<std::int32_t>(hazardShapes.size()) : 0);
    stage.hazardIdMap.push_back({hazardShapes[i], count});
    stage.hazardIds +=
        (i ? "," : "") + std::to_string(hazardShapes[i]) + ":" + std::to_string(count);
  }
  stage.forbiddenID = hazardShapes.empty() ? -1 : hazardShapes.front();

  // The target fills 45 to 52 percent of the cars with parcels of the pool's mean size on a
  // Monday, 57 to 64 percent on a Sunday.
  int cells = 0, poolCells = 0;
  for (auto* car : cars) cells += CellCount(car->BlockDataList);
  for (auto* shape : pool) poolCells += CellCount(shape->BlockDataList);
  const int tightness = 45 + 2 * level + static_cast<int>(random.Below(8));  // percent
  // The cells to fill divided by the mean shape size, in whole numbers: 100 car cells at 50
  // percent with 6 shapes of 24 cells together give 30000 / 2400 = 12. The target never falls
  // below 8.
  stage.minNum = std::max<std::int32_t>(
      8, static_cast<std::int32_t>(cells * tightness * static_cast<int>(pool.size()) /
                                   (100 * poolCells)));
  // Four parcels more than the target and the forbidden ones together, so a few may be missed.
  stage.totalNum = stage.minNum + forbidden + 4;
  // Quarter seconds, which every platform writes the same way.
  stage.blockSpan = 2.25f + 0.25f * static_cast<float>(random.Below(3));
  // A ride of 7 to 7.5 s on a Monday, 5.5 to 6 s on a Sunday.
  stage.moveTime = 7.0f - 0.25f * static_cast<float>(level) +
                   0.25f * static_cast<float>(random.Below(3));
  stage.playerHP = 3;
  stage.xp = 10 * stage.minNum;
  // These amounts stand only when WithPay finds no stage row with at least as many entries.
  stage.coins = {20, 10 * stage.minNum, 15 * stage.minNum, 20 * stage.minNum};
  stage.coin = Join(stage.coins);
  stage.cost = 0;
  return stage;
}

DailyDelivery::Verdict DailyDelivery::Prove(const LocalDay& day) const {
  Verdict verdict;
  verdict.day = day;
  if (!prover_) return verdict;
  // Goes through candidates and seeds in the same order as Update, so both settle on the same
  // candidate if the prover answers alike. played and won describe the last candidate tried, and a
  // lost run leaves played one above won.
  for (int candidate = 0; candidate < kCandidates; ++candidate) {
    auto stage = MakeStage(day, candidate);
    if (!stage) break;
    verdict.played = verdict.won = 0;
    for (int seed = 1; seed <= kProofSeeds; ++seed) {
      verdict.played += 1;
      if (!prover_(*stage, static_cast<std::uint64_t>(seed))) break;
      verdict.won += 1;
    }
    if (verdict.won == kProofSeeds) {
      verdict.candidate = candidate;
      verdict.stage = std::move(stage);
      break;
    }
  }
  return verdict;
}

std::string DailyDelivery::VerdictJson(const Verdict& verdict) {
  engine::json::Value line = engine::json::Value::object();
  line["date"] = verdict.day.Text();
  line["level"] = Level(verdict.day);
  line["candidate"] = verdict.candidate;
  line["stage"] = verdict.stage ? engine::json::ToValue(*verdict.stage) : engine::json::Value();
  line["played"] = verdict.played;
  line["won"] = verdict.won;
  return engine::json::Dump(line);
}

void DailyDelivery::StartProof(const LocalDay& day) {
  proofDay_ = day;
  candidate_ = 0;
  seed_ = 0;
  proven_ = false;
  stage_ = MakeStage(day, 0);
}

bool DailyDelivery::Update() {
  const LocalDay today = LocalDay::Today();
  // Has to come before CanPlay, which reads the mark that NoteClock may set.
  NoteClock(today);
  if (!prover_ || !CanPlay(today)) return false;
  // A proof belongs to one date, so a new day discards it even when it was finished.
  if (!proofDay_ || *proofDay_ != today) StartProof(today);
  if (proven_) return true;
  if (!stage_ || candidate_ >= kCandidates) return false;
  // One run a call, so that a frame never waits for the whole proof.
  if (prover_(*stage_, static_cast<std::uint64_t>(seed_ + 1))) {
    // seed_ counts the runs won in a row; the seeds passed are 1 to kProofSeeds.
    if (++seed_ >= kProofSeeds) proven_ = true;
  } else {
    // One lost run rules the candidate out. Without a next stage, Update returns false until the
    // day or the prover changes.
    seed_ = 0;
    stage_ = ++candidate_ < kCandidates ? MakeStage(today, candidate_) : std::nullopt;
  }
  return proven_;
}

const StageItem* DailyDelivery::Offered() const {
  if (!proven_ || !stage_ || !proofDay_ || !CanPlay(*proofDay_)) return nullptr;
  // A stage proven before midnight is no longer offered after it, even if Update has not run
  // since.
  if (*proofDay_ != LocalDay::Today()) return nullptr;
  return &*stage_;
}

namespace {

// One more, without passing the largest count a save holds.
std::int32_t OneMore(std::int32_t count) {
  return count < INT32_MAX ? count + 1 : INT32_MAX;
}

}  // namespace

bool DailyDelivery::CanPlay(const LocalDay& day) const {
  auto last = LocalDay::Parse(data_.lastDay);
  if (!last || *last < day) return true;
  if (*last == day) return false;
  // The clock shows a day before the last one played: that first day counts as played,
  // the days after it may be played.
  auto behind = LocalDay::Parse(data_.clockBehindOn);
  // Example: last played on the 10th, clock set back to the 8th. NoteClock marks the 8th, so the
  // 8th stays closed and the 9th is open.
  return behind && *behind < day;
}

void DailyDelivery::NoteClock(const LocalDay& today) {
  auto last = LocalDay::Parse(data_.lastDay);
  if (!last || !(today < *last)) return;
  auto behind = LocalDay::Parse(data_.clockBehindOn);
  // Only a still earlier day moves the mark. Later days leave it alone, which opens them, and
  // repeated calls on one day neither log nor save again.
  if (behind && !(today < *behind)) return;
  engine::log::Info("Daily.json: the last day played, " + data_.lastDay + ", is after today, " +
                    today.Text() + "; today counts as played and the next day is open");
  data_.clockBehindOn = today.Text();
  Save();
}

std::optional<StageItem> DailyDelivery::Preview() const {
  const StageItem* offered = Offered();
  if (!offered) return std::nullopt;
  return WithPay(*offered);
}

std::optional<StageItem> DailyDelivery::Resumable(const LocalDay& day, int candidate) {
  // The day must be the last one begun and still without a result; a negative lastHearts means
  // Finish has not been called. Streak and totals stay untouched, as Begin has counted this day.
  if (data_.lastDay != day.Text() || data_.lastHearts >= 0) return std::nullopt;
  if (candidate < 0 || candidate >= kCandidates) return std::nullopt;
  std::optional<StageItem> stage = MakeStage(day, candidate);
  if (!stage) return std::nullopt;
  begun_ = Begun{day, candidate};
  return WithPay(std::move(*stage));
}

StageItem DailyDelivery::WithPay(StageItem stage) {
  const auto& progress = PlayerDataCtl::Instance();
  std::int32_t reached = progress.GetNextStageID();
  // A negative next stage falls back to the current one.
  if (reached < 0) reached = progress.GetCurrentStage();
  if (const StageItem* row = StageTools::Instance().GetStageItem(reached);
      row && row->coins.size() >= stage.coins.size()) {
    stage.coins = row->coins;
    stage.coin = row->coin;
  }
  return stage;
}

std::optional<StageItem> DailyDelivery::Begin() {
  std::optional<StageItem> stage = Preview();
  if (!stage) return std::nullopt;
  // Preview returned a stage, so Offered has already checked that proofDay_ is set and is today.
  const LocalDay today = *proofDay_;
  auto last = LocalDay::Parse(data_.lastDay);
  // A streak of 3 whose last day was yesterday becomes 4; a gap, a first day or a last day in the
  // future gives 1.
  data_.streak = last && last->Next() == today ? OneMore(data_.streak) : 1;
  data_.bestStreak = std::max(data_.bestStreak, data_.streak);
  data_.lastDay = today.Text();
  // lastDay is now today, so the mark for a clock behind it has done its work.
  data_.clockBehindOn.clear();
  data_.lastHearts = -1;
  data_.daysPlayed = OneMore(data_.daysPlayed);
  // Saved before play starts, so closing the game midway does not open the day for a second Begin.
  Save();
  begun_ = Begun{today, candidate_};
  return stage;
}

void DailyDelivery::Finish(std::int32_t hearts) {
  if (data_.lastHearts >= 0) return;  // the day's result is already in
  // Negative hearts are stored as 0, since a value below 0 would leave the day open.
  data_.lastHearts = std::max<std::int32_t>(0, hearts);
  if (hearts > 0) data_.daysWon = OneMore(data_.daysWon);
  Save();
}

std::int32_t DailyDelivery::LiveStreak() const {
  // A last day after today (the clock was set ahead) ends the streak.
  auto last = LocalDay::Parse(data_.lastDay);
  const LocalDay today = LocalDay::Today();
  // Yesterday still counts because today's run may yet extend the streak. The saved value is not
  // changed here; Begin resets it.
  return last && (*last == today || last->Next() == today) ? data_.streak : 0;
}
