// The daily delivery: one extra stage a day, drawn from the tables with a seed made
// from the player's local date, so that every player gets the same stage that day.
// A candidate is offered only once the bot has won it on every proof seed; otherwise
// the next candidate of the date is tried. The day played, its result and the streak
// of days played in a row are saved in Datas/Daily.json; a day is played (and pays)
// once, and a clock set back to a day already played offers nothing. A last day after
// today (a clock once set ahead, or set back) counts as today: the first day the clock
// shows before it counts as played, the next day may be played, and the streak starts
// again. The counts stop at the largest number a save holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/StageTools.hpp"
#include "framework/SingletonBase.hpp"

// A calendar day.
struct LocalDay {
  int year = 1;
  int month = 1;
  int day = 1;

  // "YYYY-MM-DD".
  std::string Text() const;
  // Reads "YYYY-MM-DD" (a real calendar day, years 1 to 9999); nothing otherwise.
  static std::optional<LocalDay> Parse(std::string_view text);
  // The day the device's local clock shows now.
  static LocalDay Today();
  LocalDay Next() const;
  // The day of the week: Monday 0 to Sunday 6.
  int Weekday() const;
  friend auto operator<=>(const LocalDay&, const LocalDay&) = default;
};

// A small random source of our own (splitmix64): the same numbers on every platform
// and compiler, unlike the standard distributions.
class DailyRandom {
 public:
  explicit DailyRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in 0 .. n - 1; 0 when n is 0.
  std::uint64_t Below(std::uint64_t n);

 private:
  std::uint64_t state_;
};

// The saved state of the daily delivery, Datas/Daily.json.
struct DailyData {
  std::string lastDay;      // "YYYY-MM-DD" of the last day played, "" before the first
  std::int32_t streak = 0;  // days played in a row, up to lastDay
  std::int32_t bestStreak = 0;
  std::int32_t lastHearts = -1;  // hearts left on lastDay: 0 lost, -1 not finished
  std::int32_t daysPlayed = 0;
  std::int32_t daysWon = 0;
  // The first day the clock showed before lastDay, since lastDay was played; "" when none.
  std::string clockBehindOn;

  template <class V>
  void Fields(V& v) {
    v("lastDay", lastDay);
    v("streak", streak);
    v("bestStreak", bestStreak);
    v("lastHearts", lastHearts);
    v("daysPlayed", daysPlayed);
    v("daysWon", daysWon);
    v("clockBehindOn", clockBehindOn);
  }
};

class DailyDelivery : public net::quillfen::SingletonBase<DailyDelivery> {
 public:
  // The daily stage's id: outside the stage table, so it never counts as a map stage.
  static constexpr std::int32_t kStageID = 1000;
  static constexpr int kCandidates = 8;  // candidates of a date tried at most
  static constexpr int kProofSeeds = 5;  // the bot plays each candidate on this many seeds

  // Plays a stage once with the bot on `seed`; true when it wins. The app sets it; while
  // none is set, no candidate is proven and nothing is offered.
  using Prover = std::function<bool(const StageItem&, std::uint64_t seed)>;
  void SetProver(Prover prover);

  // The `candidate`-th stage of `day`, drawn from the loaded tables; nothing when the
  // tables hold no car or shape to draw from.
  static std::optional<StageItem> MakeStage(const LocalDay& day, int candidate);
  // How hard a day's stage is made: its weekday, Monday 0 (the easiest) to Sunday 6 (the
  // hardest). Each step tightens the cars by 2 percent, adds half a forbidden parcel and
  // takes a quarter second off the ride.
  static int Level(const LocalDay& day) { return day.Weekday(); }

  // What the bot made of one day: the first candidate it won on every seed.
  struct Verdict {
    LocalDay day;
    int candidate = -1;  // -1: no candidate of the day was won
    std::optional<StageItem> stage;
    int played = 0;  // the bot's runs of the offered candidate (of the last tried without one)
    int won = 0;
  };
  // Proves the candidates of `day` at once (for the command line and tests).
  Verdict Prove(const LocalDay& day) const;
  // `--daily`'s line: the day, the candidate, the stage's fields, "played" and "won".
  static std::string VerdictJson(const Verdict& verdict);

  // Works on today's proof for a moment (one bot run) and says whether today's stage
  // is ready to be offered: proven and the day not played yet. Called every frame by
  // the main menu; the day is re-read each time, so midnight brings the next one.
  bool Update();
  // Today's stage, once proven and while today is not played.
  const StageItem* Offered() const;
  // Whether `day` may still be played: it comes after the last day played.
  bool CanPlay(const LocalDay& day) const;
  // Whether today is played already, or counts as played (a clock set back).
  bool PlayedToday() const { return !CanPlay(LocalDay::Today()); }
  // Today's offered stage as it would start now: paying like the stage the player plays
  // next on the map (the last stage once every one is passed), so the daily stays worth
  // playing as the chapters go by. Nothing when today is not offered.
  std::optional<StageItem> Preview() const;
  // Marks today as played (the streak grows when yesterday was played too) and gives
  // the stage to start, as Preview shows it; nothing when today is not offered.
  std::optional<StageItem> Begin();
  // The day and candidate of the stage Begin gave, while this run knows them.
  struct Begun {
    LocalDay day;
    int candidate = 0;
  };
  const std::optional<Begun>& LastBegun() const { return begun_; }
  // The stage Begin gave on `day` as `candidate`, to play it on after the game was closed
  // (it is the stage begun from then on): only while that day is the last one begun and
  // its result is not in, so that it is never played twice. Nothing otherwise.
  std::optional<StageItem> Resumable(const LocalDay& day, int candidate);
  // The result of the stage begun today: hearts left, 0 for a loss.
  void Finish(std::int32_t hearts);

  const DailyData& Data() const { return data_; }
  // The days played in a row that today's play would continue: the saved streak when
  // the last day played is yesterday or today, else 0.
  std::int32_t LiveStreak() const;

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<DailyDelivery>;
  DailyDelivery() = default;
  void Save();
  void StartProof(const LocalDay& day);
  // Notes the first day the clock shows before the last day played (it was set ahead
  // when that day was played, or is set back now).
  void NoteClock(const LocalDay& today);

  DailyData data_;
  Prover prover_;
  // Today's proof under way.
  std::optional<LocalDay> proofDay_;
  int candidate_ = 0;
  int seed_ = 0;
  bool proven_ = false;
  std::optional<StageItem> stage_;
  std::optional<Begun> begun_;
  // `stage` paying like the stage the player plays next on the map.
  static StageItem WithPay(StageItem stage);
};
