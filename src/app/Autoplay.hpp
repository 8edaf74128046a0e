// The bot behind `--autoplay A-B`: it plays stages through the same input path
// a player uses (injected pointer events on the conveyor icons and over the
// car, the next-car button), choosing each placement from what is on screen:
// the current car's free cells and the parcels on the belt. It sends a car away
// when keeping it would cost more than it can still take, and with a mistake
// rate it now and then takes a forbidden parcel for a normal one. It prints one
// JSON line per stage and a summary line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/bot/Finger.hpp"
#include "engine/Application.hpp"
#include "engine/Math.hpp"
#include "engine/Random.hpp"

class ParveloBlockCotroller;

namespace app {

// The stages named by "A-B", "N" or "" (every stage of the table), in order;
// several of these joined by commas follow one another ("1-30,1-30"). Nothing
// (and `error` set) when the text is malformed or names no stage.
std::optional<std::vector<std::int32_t>> ParseStageRange(const std::string& text,
                                                         std::string* error);

// The chance that the bot takes one forbidden parcel for a normal one, for a
// mistake rate `rate` (that chance on the slowest belt, 12 s, with one forbidden
// shape): it grows with the belt's speed and by a quarter for every further forbidden
// shape of the stage, and never exceeds 0.9. 0 when `rate` is 0.
double MistakeChance(double rate, double moveTime, int forbiddenShapes);

struct AutoplayResult {
  std::int32_t stage = 0;
  bool started = false;
  bool win = false;
  std::string reason;  // "target", "hearts", "passed", "cars"; "refused", "timeout"
  std::int32_t hearts = 0;
  std::int32_t loaded = 0;
  std::int32_t target = 0;
  std::int32_t spawned = 0;
  std::int32_t cars = 0;
  double seconds = 0;
  // The player's gold and experience once the stage is paid out, as the saves hold them.
  std::int64_t gold = 0;
  std::int64_t xp = 0;
  // The JSON line of DESIGN's command-line section.
  std::string Json() const;
};

class Autoplay {
 public:
  // `mistakes` is the mistake rate of MistakeChance; 0 plays without mistakes.
  Autoplay(engine::Application& app, std::vector<std::int32_t> stages, std::ostream& out,
           double mistakes = 0);

  // Runs before every frame: reads the screen and injects the next input. False
  // once every stage has been played (the summary line is then written).
  bool BeforeFrame();
  // 0 when every stage ran to a result.
  int ExitStatus() const;
  const std::vector<AutoplayResult>& Results() const { return results_; }

 private:
  enum class Phase {
    StartStage,
    TapStart,
    WaitLoad,
    WaitPlay,
    Play,
    Dragging,
    Finishing,
    GoHome,
    Done
  };
  struct Plan;
  // A parcel on the belt that the bot takes for a normal one.
  struct Waiting;

  void StartStage();
  void TapStart();
  void WaitLoad();
  void GoHome();
  void Begin();
  void Play();
  void Drag();
  void Finish();
  void Record();
  // The next parcel to load and where; a patient bot waits for the parcel to
  // ride on a while so that it sees the ones behind it first.
  bool ChoosePlan(Plan& plan, bool patient);
  // The parcels on the belt the bot would load, the one leaving first first.
  std::vector<Waiting> Belt();
  // Moves one parcel on the car when that makes room for a waiting parcel that
  // does not fit (once for each waiting parcel); true when that move has begun.
  bool Rearrange();
  // Whether the current car should leave now for the next one.
  bool ShouldSend();
  // Judges every forbidden parcel on the belt once.
  void Observe();
  // Whether the bot sees the parcel as forbidden (it may miss one, see MistakeChance).
  bool LooksForbidden(const ParveloBlockCotroller& parcel);

  engine::Application& app_;
  std::vector<std::int32_t> stages_;
  std::ostream& out_;
  std::vector<AutoplayResult> results_;
  std::size_t index_ = 0;
  Phase phase_ = Phase::StartStage;
  double stageStart_ = 0;
  double ended_ = -1;  // game time the result was decided
  AutoplayResult current_;
  std::int64_t waitFrames_ = 0;
  // The drag under way.
  struct Drag {
    std::int32_t parcel = -1;
    engine::Vec3 target;              // the parcel node's resting position on the car
    engine::Vec2 press;               // where the press began (screen)
    engine::Vec2 moveFrom, moveGoal;  // the finger's path over the car
    int step = 0;
    int holdFrames = 0;
    bool useHold = false;
  } drag_;
  std::int64_t nextLook_ = 0;
  std::int64_t phaseFrames_ = 0;  // frames spent waiting in the current phase
  int picks_ = 0;
  int failedDrops_ = 0;
  bot::Finger finger_;
  double mistakes_ = 0;
  engine::Random random_;
  // The forbidden parcels seen in this stage, by id: true when taken for a normal one.
  std::map<std::int32_t, bool> judged_;
  // The waiting parcels a load was moved for in this stage.
  std::set<std::int32_t> rearranged_;
};

}  // namespace app
