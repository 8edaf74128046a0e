// The bot behind `--autoplay A-B`: it plays stages through the same input path
// a player uses (injected pointer events on the conveyor icons and over the
// car, the next-car button), choosing each placement from what is on screen:
// the current car's free cells and the shape of the parcel on the belt. It
// prints one JSON line per stage and a summary line.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Application.hpp"
#include "engine/Math.hpp"

namespace app {

// The stages named by "A-B", "N" or "" (every stage of the table), in order;
// several of these joined by commas follow one another ("1-30,1-30"). Nothing
// (and `error` set) when the text is malformed or names no stage.
std::optional<std::vector<std::int32_t>> ParseStageRange(const std::string& text,
                                                         std::string* error);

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
  Autoplay(engine::Application& app, std::vector<std::int32_t> stages, std::ostream& out);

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

  void StartStage();
  void TapStart();
  void WaitLoad();
  void GoHome();
  // Presses and releases at the centre of the first active node of that name
  // below `root`; false when there is none.
  bool Tap(engine::Node* root, const std::string& name);
  void Begin();
  void Play();
  void Drag();
  void Finish();
  void Record();
  bool ChoosePlan(Plan& plan);
  void Press(engine::Vec2 screen);
  void MoveTo(engine::Vec2 screen);
  void Release();
  void Emit(int type, engine::Vec2 screen);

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
    engine::Vec3 target;  // the parcel node's resting position on the car
    engine::Vec2 press;   // where the press began (screen)
    engine::Vec2 pointer;
    engine::Vec2 moveFrom, moveGoal;  // the finger's path over the car
    int step = 0;
    int holdFrames = 0;
    bool useHold = false;
  } drag_;
  std::int64_t nextLook_ = 0;
  std::int64_t phaseFrames_ = 0;  // frames spent waiting in the current phase
  int picks_ = 0;
  int failedDrops_ = 0;
};

}  // namespace app
