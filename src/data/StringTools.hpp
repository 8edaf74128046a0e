// The string tables: every text a player sees, in each language the game
// speaks. One table a language, "Json/Strings/<language>" (en, zh): a JSON
// object from a key to its text. Texts may hold "{0}", "{1}" ... for values.
//
// Keys:
// - texts of templates: a LocalText component beside the label names its key;
// - texts the code writes: the constants of text_key below (the data check
//   looks for each of them);
// - rows of the tables: "stage.<id>" (stage names), "forbidden.<id>" (the
//   rule of a kind of forbidden goods), "chapter.<id>" and "level.<level>"
//   (the player's title at that level); "stage_tip.<id>" (a one-line tip shown as that
//   stage starts, for the stages that have one).
// Adding a text: put its key in both tables (and, for code, in text_key::kAll);
// `parvelo --validate-data` reports a key missing from any table.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/SingletonBase.hpp"

namespace text_key {
inline constexpr const char* kStageTarget = "stage_window.target";
inline constexpr const char* kStageCars = "stage_window.cars";
inline constexpr const char* kStageParcels = "stage_window.parcels";
// The forms for a count of 1 (StringTools::Count).
inline constexpr const char* kStageTargetOne = "stage_window.target_one";
inline constexpr const char* kStageCarsOne = "stage_window.cars_one";
inline constexpr const char* kStageParcelsOne = "stage_window.parcels_one";
inline constexpr const char* kSaveDamaged = "tips.save_damaged";
// The pause window's title over a stage resumed after the game was closed.
inline constexpr const char* kStageResumed = "pause.resumed";
inline constexpr const char* kResumeDamaged = "tips.resume_damaged";
inline constexpr const char* kNoNetwork = "tips.no_network";
inline constexpr const char* kNothingFits = "tips.nothing_fits";
inline constexpr const char* kCannotSave = "tips.cannot_save";
inline constexpr const char* kDaily = "map.daily";
inline constexpr const char* kDailyStreak = "map.daily_streak";
inline constexpr const char* kDailyDone = "map.daily_done";
inline constexpr const char* kDailyDoneStreak = "map.daily_done_streak";
inline constexpr const char* kDailyDoneTip = "tips.daily_done";
inline constexpr const char* kDailyReward = "daily_window.reward";
inline constexpr const char* kNotEnoughGold = "tips.not_enough_gold";
inline constexpr const char* kLockedStage = "tips.locked_stage";
inline constexpr const char* kHudCar = "hud.car";
inline constexpr const char* kLoseHearts = "report.lose_hearts";
inline constexpr const char* kLosePassed = "report.lose_passed";
inline constexpr const char* kLoseCars = "report.lose_cars";
inline constexpr const char* kChapterProgress = "map.chapter_progress";
inline constexpr const char* kRewardWaiting = "map.reward_waiting";
inline constexpr const char* kRewardFull = "map.reward_full";
inline constexpr const char* kLanguageName = "settings.language_name";
inline constexpr const char* kConfirmLastCar = "confirm.last_car";
inline constexpr const char* kConfirmSend = "confirm.send";
inline constexpr const char* kConfirmCancel = "confirm.cancel";
// The simulated advert's overlay.
inline constexpr const char* kAdsHeadline = "ads.sim.headline";
inline constexpr const char* kAdsHeadlineWide = "ads.sim.headline_wide";
inline constexpr const char* kAdsTag = "ads.sim.tag";
inline constexpr const char* kAdsSkip = "ads.sim.skip";
inline constexpr const char* kAdsClose = "ads.sim.close";
inline constexpr const char* kAdsLearnMore = "ads.sim.learn_more";
inline constexpr const char* kAdsSeconds = "ads.sim.seconds";
inline constexpr const char* kAdsSkippedNoReward = "ads.sim.skipped_no_reward";
inline constexpr const char* kAdsSkipped = "ads.sim.skipped";
inline constexpr const char* kAdsRewarded = "ads.sim.rewarded";
inline constexpr const char* kAdsFinished = "ads.sim.finished";
inline constexpr const char* kAll[] = {
    kStageTarget,
    kStageCars,
    kStageParcels,
    kStageTargetOne,
    kStageCarsOne,
    kStageParcelsOne,
    kSaveDamaged,
    kStageResumed,
    kResumeDamaged,
    kNoNetwork,
    kNothingFits,
    kNotEnoughGold,
    kLockedStage,
    kHudCar,
    kLoseHearts,
    kLosePassed,
    kLoseCars,
    kChapterProgress,
    kRewardWaiting,
    kRewardFull,
    kLanguageName,
    kConfirmLastCar,
    kConfirmSend,
    kConfirmCancel,
    kCannotSave,
    kDaily,
    kDailyStreak,
    kDailyDone,
    kDailyDoneStreak,
    kDailyDoneTip,
    kDailyReward,
    kAdsHeadline,
    kAdsHeadlineWide,
    kAdsTag,
    kAdsSkip,
    kAdsClose,
    kAdsLearnMore,
    kAdsSeconds,
    kAdsSkippedNoReward,
    kAdsSkipped,
    kAdsRewarded,
    kAdsFinished,
};
// How many values the code fills into a text: "{0}" up to "{values - 1}". A text of
// any other key is shown as it is, so it holds no "{n}".
struct Filled {
  const char* key;
  int values;
};
inline constexpr Filled kFilled[] = {
    {kStageTarget, 1},     {kStageCars, 1},       {kStageParcels, 1}, {kLockedStage, 2},
    {kHudCar, 2},          {kChapterProgress, 4}, {kRewardWaiting, 1}, {kRewardFull, 1},
    {kDailyStreak, 1},     {kAdsSeconds, 1},      {kStageTargetOne, 1}, {kStageCarsOne, 1},
    {kStageParcelsOne, 1}, {kDailyDoneStreak, 1}, {kDailyReward, 1},
};
// The number of values the code fills into the text of `key`; 0 for any other key.
int FilledValues(std::string_view key);
}  // namespace text_key

class StringTools : public net::quillfen::SingletonBase<StringTools> {
 public:
  static constexpr std::string_view kTablePath = "Json/Strings/";
  static constexpr std::string_view kLanguages[] = {"en", "zh"};

  // The language of the texts now ("en" until one is chosen).
  const std::string& Language() const { return language_; }
  // Counts the changes of language, so labels can tell when to write again.
  std::uint32_t Generation() const { return generation_; }
  // Loads that language's table; a language the game does not speak is "en".
  void SetLanguage(std::string_view language);
  // The game's language for a list of preferred locales, best first ("zh-CN",
  // "zh_Hans", "en-US"): the first the game speaks, else English.
  static std::string PickLanguage(const std::vector<std::string>& preferred);

  // The text of `key` in the language now. A key the table lacks (the data
  // check reports it) is logged once and shows `fallback`, or the key itself.
  std::string Text(std::string_view key, std::string_view fallback = {}) const;
  // Whether the language now has a text for `key` (for texts only some rows have).
  bool Has(std::string_view key) const { return texts_.contains(std::string(key)); }
  // The text with "{0}", "{1}" ... replaced by the values in turn.
  std::string Format(std::string_view key, std::initializer_list<std::string> values) const;
  // The text for a count, "{0}" replaced by it: the key's "_one" form when the
  // count is 1 ("1 car", "3 cars"); every language's table has both forms.
  std::string Count(std::string_view key, std::int64_t count) const;
  // The text of a table row's key ("stage.<id>"), else the row's own text.
  std::string Row(std::string_view kind, std::int64_t id, std::string_view fallback = {}) const;

  // A language's table as loaded (keys to texts); empty when it cannot be read.
  static std::map<std::string, std::string> LoadTable(std::string_view language, std::string* file,
                                                      bool* failed);

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<StringTools>;
  StringTools() = default;

  std::string language_;
  std::uint32_t generation_ = 0;
  std::map<std::string, std::string> texts_;
  mutable std::vector<std::string> reported_;
};

// Replaces "{0}", "{1}" ... in `pattern` by the values in turn, in one pass: a "{n}"
// without a value, and any other brace, stays as it is.
std::string FillText(std::string_view pattern, std::initializer_list<std::string> values);

// A "{n}" in a text: where it starts, its length and n; n is -1 for a brace that opens
// no "{n}" (such as "{-1}", "{x}" or an unclosed "{0").
struct Placeholder {
  std::size_t at = 0;
  std::size_t length = 0;
  long long index = -1;
};
// Each brace of the text that opens a placeholder or fails to, in order.
std::vector<Placeholder> FindPlaceholders(std::string_view text);
