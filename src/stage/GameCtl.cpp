#include "stage/GameCtl.hpp"

#include <chrono>
#include <cmath>

#include "data/BaseBlockDataTools.hpp"
#include "data/CarDataTools.hpp"
#include "data/Constances.hpp"
#include "data/DataReport.hpp"
#include "data/GameSettingTools.hpp"
#include "engine/Application.hpp"
#include "engine/Camera.hpp"
#include "engine/Compat.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Physics.hpp"
#include "engine/SpriteRenderer.hpp"
#include "engine/Tween.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "framework/TimerTools.hpp"
#include "progress/DailyDelivery.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/BlockLoader.hpp"
#include "stage/CarAnimFollow.hpp"
#include "stage/CarLoader.hpp"
#include "stage/DropPreview.hpp"
#include "stage/HeldParcel.hpp"
#include "stage/LayerMgr.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "stage/ParveloTouchCtl.hpp"
#include "stage/StageHud.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;
using net::quillfen::TimerTools;
using net::quillfen::TimeUnit;

namespace {

// Marks "no car cell met yet" in the drop test.
constexpr float kNoOffset = 10000;
constexpr float kRayLength = 100;
constexpr float kLimitDistance = 0.5f;

// Durations are measured on the steady clock: a device clock set back must not hold
// the loading screen up.
engine::SteadyTime Now() {
  return engine::Application::Current().GetPlatform().SteadyNow();
}

// A float the way the log shows numbers: the shortest text that reads back the same.
std::string NumberText(float value) {
  char buffer[32];
  char* end = engine::ShortestFloatText(buffer, buffer + sizeof buffer, value);
  return end ? std::string(buffer, end) : std::string("0");
}

// Writes the resume file at the end of each frame that changed the stage in play.
class ResumeAtFrameEnd final : public engine::FrameSystem {
 public:
  explicit ResumeAtFrameEnd(engine::Weak<GameCtl> game) : game_(std::move(game)) {}
  void FrameEnd() override {
    if (auto* game = game_.Get()) game->resume.FrameEnd(*game);
  }

 private:
  engine::Weak<GameCtl> game_;
};

void ShowControlMask() {
  if (auto* ui = StageScreens::Current()) ui->ShowControlMask();
}
void HideControlMask() {
  if (auto* ui = StageScreens::Current()) ui->HideControlMask();
}

}  // namespace

void GameCtl::Fields(engine::FieldVisitor& v) {
  v("blockOffset", blockOffset);
  v("loadSpana", loadSpana);
  v("moveTime", moveTime);
}

// ---- life cycle ----

void GameCtl::OnWake() {
  instance = this;
  StageResult::Declare(this, this);
  StageTouch::Declare(this, this);
  net::quillfen::AudioMgr::Instance().PlayBGM(net::quillfen::BGM::BGM_block);
  engine::Application::Current().AddSystem(
      std::make_shared<ResumeAtFrameEnd>(engine::Weak<GameCtl>(this)));
  auto& player = PlayerDataCtl::Instance();
  if (!player.IsGetInitGuid()) {
    // The starting gold is paid once per player: gold already in the bag means it was
    // paid, and only the player record lost the mark (a damaged or replaced file).
    auto& bag = KnapsackCtl::Instance();
    if (bag.GetGold() <= 0) bag.ChangeGold(GameSettingTools::Instance().InitGold());
    player.GetInitGoid();
  }
}

void GameCtl::OnStart() {
  if (auto* ui = StageScreens::Current()) ui->ShowMainUI();
  // A stage left in play when the game was closed goes on.
  resume.ResumeAtStart(*this);
  // The drop marks update after touch input has moved the parcel (scene order):
  // they go last in the world.
  if (!DropPreview::Instance())
    engine::Node::Create("DropPreview", GetNode()->Parent())->AddComponent<DropPreview>();
}

void GameCtl::OnEnable() {
  EventCenter::Instance().AddListener(EventKey::SelBlock, Listener(this, &GameCtl::Event_SelBlock));
  EventCenter::Instance().AddListener(EventKey::CarLeaveFinished,
                                      Listener(this, &GameCtl::Event_CarLeaveFinished));
}

void GameCtl::OnDisable() {
  EventCenter::Instance().RemoveListener(EventKey::SelBlock,
                                         Listener(this, &GameCtl::Event_SelBlock));
  EventCenter::Instance().RemoveListener(EventKey::CarLeaveFinished,
                                         Listener(this, &GameCtl::Event_CarLeaveFinished));
}

void GameCtl::OnApplicationPause(bool paused) {
  if (paused) resume.WriteNow(*this);
}

void GameCtl::OnApplicationQuit() {
  resume.WriteNow(*this);
}

void GameCtl::OnUpdate() {
  // The timer stands while game time does (paused).
  if (!isStartLoadBlock || !(engine::Time().delta > 0)) return;
  if (currentTime > 0) {
    currentTime -= engine::Time().delta;
  } else {
    LoadBlock();
    currentTime = loadSpana;
  }
}

// ---- stage flow ----

std::vector<std::string> GameCtl::CheckStagePlayable(const StageItem& stage) {
  std::vector<DataFinding> findings;
  const auto& stages = StageTools::Instance();
  const auto& shapes = BaseBlockDataTools::Instance();
  const auto& cars = CarDataTools::Instance();
  std::string id = std::to_string(stage.id);
  auto add = [&](std::string field, std::string message) {
    findings.push_back(
        {stages.SourceFile(), id, std::move(field), std::move(message), DataSeverity::Error});
  };
  if (stage.totalNum <= 0) add("totalNum", "must be greater than 0");
  if (stage.baseIDArr.empty()) add("baseIDs", "the stage has no car");
  for (auto car : stage.baseIDArr) {
    const CarDataItem* layout = cars.GetCarDataItem(car);
    if (!layout) {
      add("baseIDs", "car layout " + std::to_string(car) + " is not in " + cars.SourceFile());
      continue;
    }
    bool hasCell = false;
    for (auto& row : layout->BlockDataList)
      for (auto value : row) hasCell = hasCell || value == 1;
    if (!hasCell)
      add("baseIDs", "car layout " + std::to_string(car) +
                         " has no cell of value 1: the car never finishes loading");
  }
  for (auto shape : stage.blockIDArr)
    if (!shapes.GetBaseBlockDataItem(shape))
      add("blockIDs", "shape " + std::to_string(shape) + " is not in " + shapes.SourceFile());
  std::int64_t hazards = 0, forbidden = 0;
  for (auto& [shape, count] : stage.hazardIdMap) {
    hazards += count;
    if (shape == -1) continue;
    forbidden += count;
    if (!shapes.GetBaseBlockDataItem(shape))
      add("hazardIds",
          "forbidden shape " + std::to_string(shape) + " is not in " + shapes.SourceFile());
  }
  if (hazards > stage.totalNum)
    add("hazardIds", "the hazard total " + std::to_string(hazards) + " exceeds totalNum " +
                         std::to_string(stage.totalNum));
  if (stage.blockIDArr.empty() && std::int64_t{stage.totalNum} - forbidden > 0)
    add("blockIDs", "the stage has normal parcels but no shape for them");

  std::vector<std::string> lines;
  for (auto& finding : findings) {
    lines.push_back(finding.Text());
    DataReport::Instance().Add(std::move(finding));
  }
  return lines;
}

bool GameCtl::StartLoadStage(std::int32_t stageID) {
  return StartLoadStage(stageID, StageTools::Instance().GetStageItem(stageID));
}

bool GameCtl::StartLoadStage(const StageItem& stage) {
  return StartLoadStage(stage.id, &stage);
}

bool GameCtl::StartLoadStage(std::int32_t stageID, const StageItem* stage) {
  if (stage) {
    auto problems = CheckStagePlayable(*stage);
    if (!problems.empty()) {
      for (auto& line : problems) engine::log::Error(line);
      engine::log::Error("Stage ID:" + std::to_string(stageID) +
                         " cannot be played: its data breaks the rules above");
      return false;
    }
  }

  if (auto* ui = StageScreens::Current()) ui->ShowStageUI();
  startLoadTime = Now();
  if (!stage) {
    currentStageData.reset();
    engine::log::Error("Stage ID:" + std::to_string(stageID) + " Error");
    return false;
  }
  // A copy: the daily delivery's stage lives outside the stage table.
  currentStageData = StageItem(*stage);
  ++loadGeneration_;

  currentTime = 2000;  // held until the stage starts
  isStartLoadBlock = true;
  loadSpana = stage->blockSpan;
  moveTime = stage->moveTime;
  currentBoardIndex = 0;
  loadedBlock = 0;

  LoadBaseBoard(stage->baseIDArr);

  errBlockMap.Clear();
  errBlockNumMap.Clear();
  for (auto& [shape, count] : stage->hazardIdMap) errBlockNumMap[shape] = count;
  for (std::int32_t slot : ForbiddenSlots(*stage, &step)) errBlockMap[slot] = false;

  currentHp = stage->playerHP;
  if (auto* hud = StageHud::Current()) hud->StartLoadStage();
  resume.Begin(*this);
  return true;
}

void GameCtl::StartResumed(const StageItem& stage) {
  if (auto* ui = StageScreens::Current()) ui->ShowStageUI();
  PauseGame();
  startLoadTime = Now();
  currentStageData = stage;
  ++loadGeneration_;
  isStartLoadBlock = false;  // until the cars and parcels are back
  loadSpana = stage.blockSpan;
  moveTime = stage.moveTime;
  currentBoardIndex = 0;
  loadedBlock = 0;
  currentStep = ParveloGameStpe::None;
  currentHp = stage.playerHP;
  if (auto* hud = StageHud::Current()) hud->StartLoadStage();
  LoadBaseBoard(stage.baseIDArr);
}

void GameCtl::PutBack(const ResumeData& d,
                      const std::map<std::int32_t, std::shared_ptr<ParveloBlock>>& parcels) {
  ChangeBoard(d.car);
  loadedBlock = d.spawned;
  usedBlockNum = d.loaded;
  removedNum = d.passed;
  currentHp = d.hearts;
  currentTime = d.spawnIn;
  step = d.step;
  errBlockMap.Clear();
  for (auto& slot : d.slots) errBlockMap[slot.key] = slot.value != 0;
  errBlockNumMap.Clear();
  for (auto& hazard : d.hazards) errBlockNumMap[hazard.key] = hazard.value;
  loseReason = LoseReason::None;
  currentSelBlock = nullptr;
  currentStep = ParveloGameStpe::Puzzle;
  engine::Weak<GameCtl> self(this);
  if (auto* hud = StageHud::Current())
    for (auto& icon : d.icons) {
      auto it = parcels.find(icon.id);
      if (it == parcels.end()) continue;
      const ParveloBlockCotroller* c = it->second->blockController.Get();
      hud->PutBackBlock(*it->second, moveTime, icon.ridden, c && c->isInCar,
                        [self](std::int32_t id) {
                          if (auto* ctl = self.Get()) ctl->BlockMoveEnd(id);
                        });
    }
  isStartLoadBlock = d.spawning;
}

void GameCtl::LoadBaseBoard(const std::vector<std::int32_t>& baseBoardIDs) {
  engine::Weak<GameCtl> self(this);
  std::uint64_t generation = loadGeneration_;
  CarLoader::Instance().LoadCarsSync(
      baseBoardIDs, [self, generation](std::vector<engine::Weak<ParveloCar>> cars) {
        auto* ctl = self.Get();
        if (!ctl || ctl->loadGeneration_ != generation) {
          // The stage was left while its cars were loading.
          for (auto& car : cars)
            if (auto* c = car.Get()) c->GetNode()->Destroy();
          return;
        }
        ctl->currentStageBoards = std::move(cars);
        // What the stage shows only once it runs is made now, while it loads.
        if (auto* hud = StageHud::Current()) hud->PrepareStage();
        if (ctl->resume.Pending()) {
          ctl->resume.CarsLoaded(*ctl);
          return;
        }
        ctl->ChangeBoard(0);
        ctl->StarStage();
      });
}

std::vector<std::int32_t> GameCtl::StageShapes() const {
  if (!currentStageData) return {};
  std::vector<std::int32_t> shapes = currentStageData->blockIDArr;
  for (auto& [shape, count] : currentStageData->hazardIdMap)
    if (shape != -1) shapes.push_back(shape);
  return shapes;
}

void GameCtl::PrepareStagePictures() {
  if (!currentStageData) return;
  // Every car's pictures (its load bed, and the body fitted to it), not as each drives in.
  auto* body = CarAnimFollow::Instance();
  for (auto& car : currentStageBoards)
    if (auto* c = car.Get()) {
      engine::PrepareSprites(*c->GetNode());
      if (body) {
        body->FitTo(c);
        engine::PrepareSprites(*body->GetNode());
      }
    }
  std::vector<std::int32_t> shapes = StageShapes();
  auto* sceneMgr = ParveloStageSceneMgr::Instance();
  engine::Node* parent = sceneMgr ? sceneMgr->BlocksContainer.Get() : nullptr;
  // One parcel, given each shape and picture in turn, gone before the frame is drawn.
  engine::Node* node = net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(
      Constances::ParveloIsland_ParveloSceneBlockPrefabPath, parent);
  auto* parcel = node ? node->GetComponent<ParveloBlockCotroller>() : nullptr;
  if (parcel) {
    const BaseBlockDataTools& table = BaseBlockDataTools::Instance();
    for (std::int32_t shape : shapes) {
      const BaseBlockDataItem* item = table.GetBaseBlockDataItem(shape);
      if (!item) continue;
      for (const std::string& picture : item->picPaths) {
        ParveloBlockData data;
        data.blockID = shape;
        data.imageSource = picture;
        data.sourceData = item->BlockDataList;
        parcel->InitBlock(data);
        // As on the car, and as in the hand, which is drawn at the car's height.
        for (auto* r : node->GetComponentsInChildren<engine::SpriteRenderer>(true))
          r->drawnAtGround = true;
        engine::PrepareSprites(*node);
      }
    }
  }
  if (node) node->Destroy();
  ParveloCar* car = CurrentCar();
  auto* marks = DropPreview::Instance();
  if (car && marks && !car->parveloBlockItems.empty())
    if (auto* cell = car->parveloBlockItems.front().Get())
      marks->PrepareMarks(cell->GetNode()->Position());
}

void GameCtl::StarStage() {
  double elapsed = std::chrono::duration<double>(Now() - startLoadTime).count();
  if (elapsed <= kMinLoadingSeconds) {
    engine::Weak<GameCtl> self(this);
    std::uint64_t generation = loadGeneration_;
    TimerTools::Instance().AddTimeTask(
        [self, generation] {
          if (auto* ctl = self.Get(); ctl && ctl->loadGeneration_ == generation) ctl->StartPlay();
        },
        static_cast<float>(kMinLoadingSeconds - elapsed), TimeUnit::Second, 1);
  } else {
    StartPlay();
  }
}

void GameCtl::StartPlay() {
  currentTime = 0;
  removedNum = 0;
  loseReason = LoseReason::None;
  currentStep = ParveloGameStpe::Puzzle;
  usedBlockNum = 0;
  if (auto* hud = StageHud::Current()) hud->StartStage();
  resume.Changed();
  EventCenter::Instance().EventTrigger(EventKey::StartStage);
}

void GameCtl::RestartStage() {
  if (!currentStageData) return;
  std::int32_t id = currentStageData->id;
  ClearStage();
  // The daily delivery is played once a day: restarting it leaves for the map.
  if (id == DailyDelivery::kStageID) {
    if (auto* ui = StageScreens::Current()) ui->ShowMainUI();
    return;
  }
  StartLoadStage(id);
}

void GameCtl::ClearStage() {
  resume.End();
  if (auto* scene = ParveloStageSceneMgr::Instance()) scene->ClearParveloBlockCotrollers();
  isStartLoadBlock = false;
  currentBoardIndex = 0;
  for (auto& car : currentStageBoards)
    if (auto* c = car.Get()) c->GetNode()->Destroy();
  currentStageBoards.clear();
  ++loadGeneration_;  // a load still under way is abandoned
  if (auto* hud = StageHud::Current()) hud->ClearStage();
}

void GameCtl::PauseGame() {
  engine::Application::Current().TimeScale(0);
}

void GameCtl::ContinueGame() {
  engine::Application::Current().TimeScale(1);
}

void GameCtl::ChangeBoard(std::int32_t index) {
  currentBoardIndex = index;
  for (std::size_t k = 0; k < currentStageBoards.size(); ++k)
    if (auto* car = currentStageBoards[k].Get())
      car->GetNode()->SetActive(static_cast<std::int32_t>(k) == index);
}

bool GameCtl::ChangeNext() {
  currentBoardIndex += 1;
  if (currentBoardIndex < static_cast<std::int32_t>(currentStageBoards.size())) {
    ChangeBoard(currentBoardIndex);
    resume.Changed();
    return true;
  }
  loseReason = LoseReason::Cars;
  StageLose();
  return false;
}

ParveloCar* GameCtl::CurrentCar() const {
  if (currentBoardIndex < 0 ||
      currentBoardIndex >= static_cast<std::int32_t>(currentStageBoards.size()))
    return nullptr;
  return currentStageBoards[static_cast<std::size_t>(currentBoardIndex)].Get();
}

// ---- spawning ----

void GameCtl::LoadBlock() {
  if (!currentStageData || loadedBlock >= currentStageData->totalNum) return;
  std::int32_t n = loadedBlock + 1;
  std::shared_ptr<ParveloBlock> parcel;
  if (const bool* produced = errBlockMap.Find(n); produced && !*produced) {
    parcel = CreateErrorBlock(n);
  } else if (produced) {
    parcel = CreateNormalBlock();
  } else {
    // The next slot after n (slots are ascending); k = 0 when there is none.
    std::int32_t k = 0;
    bool kProduced = false;
    for (auto& [slot, done] : errBlockMap)
      if (slot > n) {
        k = slot;
        kProduced = done;
        break;
      }
    if (k != 0 && kProduced) {
      parcel = CreateNormalBlock();
    } else {
      float x = static_cast<float>(step - (step != 0 ? loadedBlock % step : loadedBlock));
      float r = x >= 0 ? engine::Rng().Range(0.0f, x) : -engine::Rng().Range(0.0f, -x);
      engine::log::Info("进度是" + NumberText(r));
      parcel = r < 1 ? CreateErrorBlock(k) : CreateNormalBlock();
    }
  }

  loadedBlock += 1;
  resume.Changed();
  if (!parcel || !parcel->blockController) {
    // Nothing could be built (checked stages never get here): the parcel counts as
    // passed at once, so that the stage still comes to its end.
    engine::log::Error("GameCtl: parcel " + std::to_string(n) + " could not be created");
    removedNum += 1;
    if (currentStep != ParveloGameStpe::Win && currentStep != ParveloGameStpe::Lose) CheckResult();
    return;
  }
  if (auto* scene = ParveloStageSceneMgr::Instance())
    scene->AddParveloBlockCotroller(parcel->blockController.Get());
  engine::Weak<GameCtl> self(this);
  if (auto* hud = StageHud::Current())
    hud->CreateBlock(*parcel, moveTime, [self](std::int32_t id) {
      if (auto* ctl = self.Get()) ctl->BlockMoveEnd(id);
    });
}

std::vector<std::int32_t> GameCtl::ForbiddenSlots(const StageItem& stage, std::int32_t* spacing) {
  std::int32_t total = 0;
  for (auto& [shape, count] : stage.hazardIdMap) total += count;
  *spacing = total != 0 ? stage.totalNum / total : 0;
  std::vector<std::int32_t> slots;
  for (std::int32_t i = 1; i <= total; ++i)
    if (slots.empty() || slots.back() != *spacing * i) slots.push_back(*spacing * i);
  return slots;
}

std::shared_ptr<ParveloBlock> GameCtl::CreateNormalBlock() {
  if (!currentStageData) return nullptr;
  auto parcel = BlockLoader::Instance().CreateOlmpicBlock(currentStageData->blockIDArr);
  if (parcel)
    if (auto* c = parcel->blockController.Get()) c->isErrorBlock = false;
  return parcel;
}

std::shared_ptr<ParveloBlock> GameCtl::CreateNormalBlock(std::int32_t blockID) {
  auto parcel = BlockLoader::Instance().CreateBlock(blockID);
  if (parcel)
    if (auto* c = parcel->blockController.Get()) c->isErrorBlock = false;
  return parcel;
}

std::shared_ptr<ParveloBlock> GameCtl::CreateErrorBlock(std::int32_t key) {
  engine::log::Info("加载了错误块" + std::to_string(key));
  errBlockMap[key] = true;
  std::int32_t* remaining = nullptr;
  std::int32_t shape = 0;
  for (auto& [id, count] : errBlockNumMap)
    if (count > 0) {
      remaining = &count;
      shape = id;
      break;
    }
  if (!remaining || shape == -1) return CreateNormalBlock();
  *remaining -= 1;
  auto parcel = BlockLoader::Instance().CreateBlock(
      BaseBlockDataTools::Instance().GetBaseBlockDataItem(shape));
  if (parcel)
    if (auto* c = parcel->blockController.Get()) c->isErrorBlock = true;
  return parcel;
}

void GameCtl::BlockMoveEnd(std::int32_t blockID) {
  auto* scene = ParveloStageSceneMgr::Instance();
  ParveloBlockCotroller* c = scene ? scene->GetParveloBlockCotroller(blockID) : nullptr;
  if (c && !c->isInCar && currentSelBlock.Get() == c) {
    // Still in the player's hand: it has not passed yet. Its drop decides: loaded,
    // it counts as loaded; not loaded, it passes at the end of its flight back.
    c->isOut = true;
    resume.Changed();
    return;
  }
  removedNum += 1;
  resume.Changed();
  if (c && c->isInCar)
    c->isOut = true;
  else if (scene)
    scene->RemoveParveloBlockCotroller(blockID);
  if (currentStep != ParveloGameStpe::Win && currentStep != ParveloGameStpe::Lose) CheckResult();
}

// ---- result ----

void GameCtl::CheckResult() {
  if (currentStep == ParveloGameStpe::Win || currentStep == ParveloGameStpe::Lose) return;
  if (!currentStageData) return;
  if (currentHp <= 0) {
    loseReason = LoseReason::Hearts;
    StageLose();
  } else if (usedBlockNum >= currentStageData->minNum) {
    StageWin();
  } else if (removedNum >= currentStageData->totalNum) {
    loseReason = LoseReason::Passed;
    StageLose();
  }
}

void GameCtl::StageWin() {
  // Its result known, the attempt can never be played on: the file goes before the
  // result is saved.
  resume.End();
  currentStep = ParveloGameStpe::Win;
  ShowControlMask();
  if (auto* hud = StageHud::Current()) hud->ChangeNext();
  isStartLoadBlock = false;
  // The daily delivery keeps its own record; the map's progress is left as it was.
  if (currentStageData->id == DailyDelivery::kStageID)
    DailyDelivery::Instance().Finish(currentHp);
  else
    PlayerDataCtl::Instance().PassStage(currentStageData->id, currentHp);
}

void GameCtl::StageLose() {
  resume.End();
  if (currentStageData && currentStageData->id == DailyDelivery::kStageID)
    DailyDelivery::Instance().Finish(0);
  if (auto* hud = StageHud::Current()) hud->ShowReportWindow(ReportType::Lose);
  currentStep = ParveloGameStpe::Lose;
  isStartLoadBlock = false;
}

void GameCtl::Event_CarLeaveFinished() {
  if (currentStep != ParveloGameStpe::Win) return;
  HideControlMask();
  if (auto* hud = StageHud::Current()) hud->ShowReportWindow(ReportType::Win);
}

// ---- the parcel in the player's hand ----

engine::Vec3 GameCtl::PickUpPosition(const ParveloBlockCotroller& c) const {
  auto* scene = ParveloStageSceneMgr::Instance();
  engine::Vec3 show = scene ? scene->GetBlockStartPos(1) : engine::Vec3{};
  return -c.BlocksLocalCenter() + show + blockOffset;
}

void GameCtl::Event_SelBlock(std::int32_t blockID) {
  auto* scene = ParveloStageSceneMgr::Instance();
  ParveloBlockCotroller* c = scene ? scene->GetParveloBlockCotroller(blockID) : nullptr;
  ParveloBlockCotroller* held = currentSelBlock.Get();
  // Only one parcel is in the hand, and only while a pick-up is possible: a hold
  // that completes at another moment (a second finger, a return flight, the end of
  // the stage) leaves the hand as it is and gives the icon its picture back.
  if (currentStep != ParveloGameStpe::Puzzle || (held && held != c)) {
    if (auto* hud = StageHud::Current()) hud->UnSelBlock(blockID);
    return;
  }
  // A parcel already in the hand stays where the finger has taken it (a drag that
  // begins after a hold selects the icon a second time).
  if (held && held == c) return;
  currentSelBlock = c;
  if (c && !c->isInCar)
    SelectBlock(blockID);
  else
    currentSelBlock = nullptr;
}

void GameCtl::SelectBlock(std::int32_t blockID) {
  if (currentStep != ParveloGameStpe::Puzzle) return;
  auto* scene = ParveloStageSceneMgr::Instance();
  ParveloBlockCotroller* c = scene ? scene->GetParveloBlockCotroller(blockID) : nullptr;
  if (ParveloBlockCotroller* held = currentSelBlock.Get(); held && held != c) return;
  currentSelBlock = c;
  if (!c) return;
  engine::Vec3 target;
  if (c->isInCar) {
    // Lifted off from where it lies now: its car may have moved since it was laid.
    c->restLocal = c->GetNode()->LocalPosition();
    c->savedPosition = c->RestPosition();
    target = c->Position() + blockOffset;
    const int carLayer = LayerMgr::Instance().Car();
    for (const engine::Vec3& cell : c->GetBlockPose()) {
      engine::Ray down{cell + blockOffset, {0, -1, 0}};
      for (auto& hit : engine::Physics::RaycastAll(down, kRayLength, LayerMgr::Mask(carLayer))) {
        if (hit.node->Layer() != carLayer || !hit.node->Parent()) continue;
        if (auto* carCell = hit.node->Parent()->GetComponent<ParveloCarItem>())
          carCell->isUsed = false;
      }
    }
  } else {
    target = PickUpPosition(*c);
  }
  // Held against the finger: a parcel off the belt above it, one on the car by
  // the point where the finger took it.
  auto* touch = ParveloTouchCtl::Instance();
  auto* camera = engine::Camera::Main();
  std::optional<engine::Vec3> finger = touch ? touch->FingerOnPlane() : std::nullopt;
  if (finger && camera) {
    engine::Vec3 lift = held_parcel::OverFinger(*camera, *finger, target.y);
    held_parcel::Extent extent = held_parcel::CellExtent(*c);
    if (!c->isInCar) target = held_parcel::AboveFinger(*camera, extent, lift);
    grip = target - lift;
    target = held_parcel::KeepInView(*camera, extent, target);
  } else {
    grip = {};
  }
  c->GetNode()->Position(target);
  currentStep = ParveloGameStpe::Puzzle;
}

void GameCtl::HoldAt(engine::Vec3 fingerOnPlane) {
  if (currentStep == ParveloGameStpe::BlockAutoMove) return;
  auto* c = currentSelBlock.Get();
  auto* camera = engine::Camera::Main();
  if (!c || !camera) return;
  engine::Vec3 at = c->GetNode()->Position();
  engine::Vec3 lift = held_parcel::OverFinger(*camera, fingerOnPlane, at.y);
  SetMoveTouchIslandPos(held_parcel::KeepInView(*camera, held_parcel::CellExtent(*c), lift + grip));
}

engine::Vec3 GameCtl::BeltReturnPosition(const ParveloBlockCotroller& c) const {
  auto* hud = StageHud::Current();
  auto* touch = ParveloTouchCtl::Instance();
  auto* camera = engine::Camera::Main();
  std::optional<engine::Vec2> icon = hud ? hud->IconScreenPoint(c.id) : std::nullopt;
  std::optional<engine::Vec3> onPlane;
  if (icon && touch && camera) onPlane = touch->PlanePointAt(*icon);
  if (!onPlane) return PickUpPosition(c);
  engine::Vec3 lift = held_parcel::OverFinger(*camera, *onPlane, blockOffset.y);
  held_parcel::Extent e = held_parcel::CellExtent(c);
  return {lift.x - (e.minX + e.maxX) / 2, lift.y, lift.z - (e.minZ + e.maxZ) / 2};
}

void GameCtl::MoveTouchIsland(engine::Vec3 moveDir) {
  // The control mask holds input while a parcel flies back.
  if (currentStep == ParveloGameStpe::BlockAutoMove) return;
  auto* c = currentSelBlock.Get();
  if (!c) return;
  SetMoveTouchIslandPos(c->GetNode()->Position() - moveDir);
}

void GameCtl::SetMoveTouchIslandPos(engine::Vec3 position) {
  if (auto* c = currentSelBlock.Get()) c->GetNode()->Position(position);
}

GameCtl::DropProbe GameCtl::ProbeDrop(const ParveloBlockCotroller& c) const {
  const int ground = LayerMgr::Instance().Ground();
  const int carLayer = LayerMgr::Instance().Car();
  const unsigned mask = LayerMgr::Mask(ground) | LayerMgr::Mask(carLayer);

  DropProbe probe;
  probe.offset = engine::Vec3{1, 1, 1} * kNoOffset;
  bool fits = true;
  // A cell with nothing at all below it ends the drop's look at the cells; the
  // cells after it are still looked at for the marks, but count for nothing.
  bool ended = false;
  std::optional<engine::Vec3> snap;  // the first car cell met by any cell, for the marks
  for (const engine::Vec3& p : c.GetBlockPose()) {
    DropProbe::Cell mark;
    mark.at = p;
    auto hits = engine::Physics::RaycastAll({p, {0, -1, 0}}, kRayLength, mask);
    if (hits.empty()) {
      fits = false;
      ended = true;
    }
    // The drop stops at a parcel (ground) below the cell; the marks look past it
    // for the car cell it rests on.
    bool counts = !ended;
    for (auto& hit : hits) {
      if (hit.node->Layer() == ground) {
        if (counts) fits = false;
        mark.blocked = true;
        counts = false;
        continue;
      }
      if (hit.node->Layer() != carLayer) continue;
      engine::Vec3 toCell = hit.node->Position() - p;
      if (!snap) snap = toCell;
      mark.overCar = true;
      if (!counts) continue;
      if (probe.offset.Length() > 1000) probe.offset = toCell;
      if (hit.node->Parent())
        if (auto* carCell = hit.node->Parent()->GetComponent<ParveloCarItem>())
          probe.cells.emplace_back(carCell);
    }
    if (!mark.overCar) mark.blocked = true;
    probe.overCar = probe.overCar || mark.overCar;
    probe.marks.push_back(mark);
  }

  probe.accepted = fits;
  if (isLimit) {
    probe.limitDistance = engine::Vec3::Distance(c.GetNode()->Position(), limitPos);
    probe.accepted = probe.limitDistance < kLimitDistance;
  }
  // Where the cells would come to rest: moved by the drop's own snap when it is
  // taken, else by the first car cell met, else straight down.
  engine::Vec3 shift;
  bool onGrid = true;
  if (probe.accepted && probe.offset.Length() <= 1000)
    shift = probe.offset;
  else if (!probe.accepted && snap)
    shift = *snap;
  else
    onGrid = false;
  for (auto& mark : probe.marks) {
    mark.at = mark.at + shift;
    if (!onGrid) mark.at.y = 0;
  }
  return probe;
}

void GameCtl::ReleaseTouchIsland() {
  if (currentStep == ParveloGameStpe::BlockAutoMove) return;
  auto* c = currentSelBlock.Get();
  if (!c) return;
  DropProbe probe = ProbeDrop(*c);
  if (isLimit) engine::log::Info("距离" + NumberText(probe.limitDistance));
  if (!probe.accepted) {
    MoveBlockToInitPos();
    return;
  }
  // Accepted by the tutorial target with no car cell under the parcel: it stays
  // where it was dropped rather than being thrown by the marker.
  engine::Vec3 offset = probe.offset;
  if (offset.Length() > 1000) offset = {};
  TogetherBlock(offset, probe.cells);
}

void GameCtl::TogetherBlock(engine::Vec3 posOffset,
                            const std::vector<engine::Weak<ParveloCarItem>>& cacheItems) {
  auto* c = currentSelBlock.Get();
  if (!c) return;
  if (currentStep != ParveloGameStpe::Win && currentStep != ParveloGameStpe::Lose)
    currentStep = ParveloGameStpe::Puzzle;
  c->DrawShifted({});  // the picture rests with the parcel again
  engine::Vec3 p = c->GetNode()->Position() + posOffset;
  if (auto* car = CurrentCar())
    if (auto* container = car->carBlockContainer.Get()) c->GetNode()->SetParent(container, true);
  c->Position(p);
  c->restLocal = c->GetNode()->LocalPosition();
  c->PlaySettle();
  if (c->isInCar) {
    net::quillfen::AudioMgr::Instance().PlaySE("SE_updown");
    net::quillfen::AudioSettings::Instance().Vibrate(kSnapVibrationMs);
  } else {
    AddNewBlock();
  }
  c->isInCar = true;
  for (auto& item : cacheItems)
    if (auto* cell = item.Get()) cell->isUsed = true;
  currentSelBlock = nullptr;
  BlockLoader::Instance().ClearRandmonGroup();
  resume.Changed();
}

void GameCtl::AddNewBlock() {
  auto* c = currentSelBlock.Get();
  if (!c) return;
  const char* sound = "SE_updown";
  int vibration = kSnapVibrationMs;
  if (c->isErrorBlock) {
    currentHp -= 1;
    c->PlayHit();
    if (auto* hud = StageHud::Current()) hud->ChangeHP();
    sound = "baopiHit03";
    vibration = kHeartLostVibrationMs;
  }
  net::quillfen::AudioMgr::Instance().PlaySE(sound);
  net::quillfen::AudioSettings::Instance().Vibrate(vibration);
  if (auto* hud = StageHud::Current()) hud->AddBlock();
  usedBlockNum += 1;
  // A parcel whose ride ended in the hand passes as it is loaded.
  if (c->isOut) removedNum += 1;
  EventCenter::Instance().EventTrigger(EventKey::ParveloAddNewBlock,
                                       currentStageData ? currentStageData->id : 0);
  CheckResult();
}

void GameCtl::MoveBlockToInitPos() {
  auto* c = currentSelBlock.Get();
  if (!c) return;
  // A stage that has ended stays ended: the flight does not reopen play.
  if (currentStep != ParveloGameStpe::Win && currentStep != ParveloGameStpe::Lose)
    currentStep = ParveloGameStpe::BlockAutoMove;
  ShowControlMask();
  resume.Changed();
  c->DrawShifted({});  // the picture flies with the parcel
  c->PlayRefused(kReturnFlightSeconds);
  engine::Vec3 target = c->isInCar ? c->RestPosition() : BeltReturnPosition(*c);
  engine::Weak<GameCtl> self(this);
  engine::Weak<ParveloBlockCotroller> flying(c);
  engine::Tweens::MoveWorld(c->GetNode(), target, kReturnFlightSeconds).OnComplete([self, flying] {
    auto* ctl = self.Get();
    auto* parcel = flying.Get();
    if (!ctl) return;
    if (parcel) {
      if (parcel->isInCar) {
        parcel->GetNode()->LocalPosition(parcel->restLocal);
        parcel->savedPosition = parcel->GetNode()->Position();
      } else
        parcel->GetNode()->LocalPosition({0, 0, 0});
      if (!parcel->isOut && !parcel->isInCar) {
        if (auto* hud = StageHud::Current()) hud->UnSelBlock(parcel->id);
      } else if (parcel->isOut && !parcel->isInCar) {
        // Its ride ended in the hand and it was not loaded: it passes now.
        if (auto* scene = ParveloStageSceneMgr::Instance())
          scene->RemoveParveloBlockCotroller(parcel);
        ctl->removedNum += 1;
        ctl->CheckResult();
      }
    }
    if (ctl->currentSelBlock.Get() == parcel) ctl->currentSelBlock = nullptr;
    if (ctl->currentStep == ParveloGameStpe::BlockAutoMove)
      ctl->currentStep = ParveloGameStpe::Puzzle;
    ctl->resume.Changed();
    HideControlMask();
    EventCenter::Instance().EventTrigger(EventKey::BlockToInitPos);
  });
}

void GameCtl::SetLimitPos(engine::Vec3 targetPos) {
  limitPos = targetPos;
  isLimit = true;
}

void GameCtl::UnSetLimitPos() {
  isLimit = false;
}
