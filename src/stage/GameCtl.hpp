// The referee of one stage: loads the stage and its cars, builds the schedule of
// forbidden parcels, spawns parcels at a fixed interval onto the conveyor,
// counts loaded and passed parcels and hearts, and declares the stage won or
// lost. It also handles the parcel in the player's hand: pick-up, drag, the
// drop test against the current car, the snap and the return flight.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/StageTools.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Time.hpp"
#include "progress/ProgressScreens.hpp"
#include "stage/ParveloBlock.hpp"
#include "stage/ParveloBlockCotroller.hpp"
#include "stage/ParveloCar.hpp"
#include "stage/StageResume.hpp"
#include "stage/StageTouch.hpp"

enum class ParveloGameStpe : std::int32_t {
  None = 0,
  Puzzle = 1,
  PuzzleComplate = 2,
  BlockAutoMove = 3,
  Fight = 4,
  Win = 5,
  Lose = 6,
};

// A map iterated in insertion order; entries are never removed.
template <class V>
class InsertionMap {
 public:
  using Entry = std::pair<std::int32_t, V>;
  // The value under `key`, inserted (default) when absent.
  V& operator[](std::int32_t key) {
    if (auto* v = Find(key)) return *v;
    entries_.emplace_back(key, V{});
    return entries_.back().second;
  }
  V* Find(std::int32_t key) {
    for (auto& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  const V* Find(std::int32_t key) const {
    for (auto& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool Contains(std::int32_t key) const { return Find(key) != nullptr; }
  std::size_t Size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

class GameCtl : public engine::Component, public StageResult, public StageTouch {
 public:
  static constexpr float kReturnFlightSeconds = 0.2f;
  static constexpr double kMinLoadingSeconds = 2;
  // How long the phone vibrates when a parcel snaps into the car, and when a
  // forbidden one costs a heart (the settings can switch vibration off).
  static constexpr int kSnapVibrationMs = 15;
  static constexpr int kHeartLostVibrationMs = 120;

  std::optional<StageItem> currentStageData;
  std::int32_t currentBoardIndex = 0;
  float loadSpana = 5;
  float moveTime = 3;
  std::int32_t loadedBlock = 0;
  bool isStartLoadBlock = false;
  float currentTime = 0;
  std::vector<engine::Weak<ParveloCar>> currentStageBoards;
  ParveloGameStpe currentStep = ParveloGameStpe::None;
  std::int32_t usedBlockNum = 0;
  std::int32_t removedNum = 0;
  std::int32_t currentHp = 0;
  engine::SteadyTime startLoadTime{};
  InsertionMap<bool> errBlockMap;
  InsertionMap<std::int32_t> errBlockNumMap;
  std::int32_t step = 0;
  engine::Weak<ParveloBlockCotroller> currentSelBlock;
  engine::Vec3 blockOffset{0, 5, 0};
  bool isLimit = false;
  engine::Vec3 limitPos{0, 0, 0};
  LoseReason loseReason = LoseReason::None;
  // The attempt in play kept on storage, to be played on after the game was closed.
  StageResume resume;

  static GameCtl* Instance() { return instance.Get(); }

  // What the report reads of the stage as it ended.
  const StageItem* PlayedStage() const override {
    return currentStageData ? &*currentStageData : nullptr;
  }
  std::int32_t HeartsLeft() const override { return currentHp; }
  LoseReason WhyLost() const override { return loseReason; }

  // Loads and prepares a stage. False when it cannot be played: an id the stage
  // table lacks (the stage screen stays shown), or data that breaks the rules
  // play relies on (reported like the data check does; nothing changes).
  bool StartLoadStage(std::int32_t stageID);
  // Starts a stage that is not in the stage table (the daily delivery).
  bool StartLoadStage(const StageItem& stage);
  // Makes, while the stage loads, the pictures its world shows only once it runs: every
  // car, the stage's parcels as they lie on the car (and in the hand), the drop marks.
  void PrepareStagePictures();
  // Every shape the stage in play may deal, its forbidden ones too.
  std::vector<std::int32_t> StageShapes() const;
  void RestartStage();
  void ClearStage();
  void PauseGame();
  void ContinueGame();
  // Moves on to the next car; past the last one the stage is lost (false).
  bool ChangeNext();
  void LoadBlock();
  std::shared_ptr<ParveloBlock> CreateNormalBlock(std::int32_t blockID);
  std::shared_ptr<ParveloBlock> CreateErrorBlock(std::int32_t key);

  // The parcel in the player's hand.
  void SelectBlock(std::int32_t blockID) override;
  void MoveTouchIsland(engine::Vec3 moveDir);
  // Puts the parcel in the hand where the finger holds it: the lift point
  // under the finger (a point of the touch plane) plus the grip taken when it
  // was picked up, kept inside the view.
  void HoldAt(engine::Vec3 fingerOnPlane) override;
  void SetMoveTouchIslandPos(engine::Vec3 position);
  void ReleaseTouchIsland() override;
  bool TakesTouches() const override { return currentStageData.has_value(); }
  bool Holds() const override { return static_cast<bool>(currentSelBlock.Get()); }
  void SetLimitPos(engine::Vec3 targetPos);
  void UnSetLimitPos();

  // What dropping parcel c now would do, found by the drop's own rays: whether
  // the drop is taken, the snap and the car cells it would take, and for each
  // parcel cell (in cell order) where it would land and whether it fits there.
  struct DropProbe {
    struct Cell {
      engine::Vec3 at;       // on the car's grid when any cell is over the car
      bool overCar = false;  // a car cell lies under it
      bool blocked = false;  // nothing under it, the ground, or a resting parcel
    };
    bool accepted = false;
    bool overCar = false;  // some cell of the parcel lies over a car cell
    engine::Vec3 offset;   // the snap; its length exceeds 1000 when no car cell was met
    std::vector<engine::Weak<ParveloCarItem>> cells;  // the car cells the drop marks used
    std::vector<Cell> marks;
    float limitDistance = 0;  // distance to the tutorial target, while one is set
  };
  DropProbe ProbeDrop(const ParveloBlockCotroller& c) const;

  // The car being loaded now, or null.
  ParveloCar* CurrentCar() const;
  // Where a parcel picked from the conveyor is shown: its cells' average on the
  // second show position, lifted by blockOffset.
  engine::Vec3 PickUpPosition(const ParveloBlockCotroller& c) const;
  // Where a parcel going back to the belt flies: over its icon, lifted, or the
  // pick-up position when the icon is gone.
  engine::Vec3 BeltReturnPosition(const ParveloBlockCotroller& c) const;
  // The held parcel's node less the lift point under the finger: a parcel off
  // the belt sits above the finger, one picked on the car keeps its grip point.
  engine::Vec3 grip;

  // Empty when the stage can be played; otherwise one line per finding, in the
  // data check's form ("<file>: id <id>: <field>: error: <message>").
  static std::vector<std::string> CheckStagePlayable(const StageItem& stage);

  // The spawn counts at which a stage deals its forbidden parcels, in order and once each,
  // and the spacing between them (0 when it deals none).
  static std::vector<std::int32_t> ForbiddenSlots(const StageItem& stage, std::int32_t* spacing);

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  friend class StageResume;
  // Loads a stage kept by `resume` (paused, its cars first); the resume puts the rest back.
  void StartResumed(const StageItem& stage);
  // The state of a resumed stage, once its cars and parcels exist again.
  void PutBack(const ResumeData& data,
               const std::map<std::int32_t, std::shared_ptr<ParveloBlock>>& parcels);
  bool StartLoadStage(std::int32_t stageID, const StageItem* stage);
  void LoadBaseBoard(const std::vector<std::int32_t>& baseBoardIDs);
  void ChangeBoard(std::int32_t index);
  void StarStage();
  void StartPlay();
  std::shared_ptr<ParveloBlock> CreateNormalBlock();
  void CheckResult();
  void StageWin();
  void StageLose();
  void BlockMoveEnd(std::int32_t blockID);
  void Event_SelBlock(std::int32_t blockID);
  void Event_CarLeaveFinished();
  void TogetherBlock(engine::Vec3 posOffset,
                     const std::vector<engine::Weak<ParveloCarItem>>& cacheItems);
  void AddNewBlock();
  void MoveBlockToInitPos();

  // Counts stage loads, so that completions of an abandoned load are ignored.
  std::uint64_t loadGeneration_ = 0;

  static inline engine::Weak<GameCtl> instance;
};
