#include "app/Autoplay.hpp"

#include "app/bot/Finger.hpp"
#include "packing/Packing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "data/BaseBlockDataTools.hpp"
#include "data/StageTools.hpp"
#include "engine/Camera.hpp"
#include "engine/Canvas.hpp"
#include "engine/Node.hpp"
#include "engine/Physics.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Widgets.hpp"
#include "framework/IOTools.hpp"
#include "guide/ParveloGuideClickItem.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "stage/LayerMgr.hpp"
#include "stage/LoadBed.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;
using packing::Cell;

constexpr int kMoveFrames = 6;
constexpr int kLookFrames = 6;         // how often an idle bot looks at the belt again
constexpr int kHoldFrames = 36;        // a little over the half second of a hold
constexpr double kSafetyMargin = 0.8;  // seconds an icon must still ride when it is taken
// Seconds from pressing the next-car button until the next car can take a parcel:
// the old car leaves (0.8 s), the new one drives in (1 s), and the bot takes it up.
constexpr double kSwapSeconds = 3.0;
// Seconds a parcel must still ride for the bot to move a load to make room for it.
constexpr double kRearrangeSeconds = 2.2;
// The share of a car's cells the bot expects to fill with the stage's shapes.
constexpr double kPacking = 0.7;
// A parcel is taken once it has this many seconds left to ride, so that the bot
// sees the next ones before it chooses where it goes.
constexpr double kLookAhead = 3.0;
// Mixed into the seed for the bot's own random source, which decides its mistakes:
// deciding them takes nothing from the game's own draws.
constexpr std::uint64_t kMistakeSalt = 0x6d697374616b6573ULL;
// Mixed into the seed once per stage number, for each stage's own seed.
constexpr std::uint64_t kStageSeedStep = 0x9e3779b97f4a7c15ULL;
// The belt of the first stages, on which a mistake is least likely.
constexpr double kSlowBelt = 12.0;

Cell KeyOf(Vec3 p) {
  return stage::CellOf(p);
}

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  std::string s = buffer;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

double Now() {
  return engine::Time().time;
}

using packing::Bed;
using packing::Fits;
using packing::ForEachPlacement;
using packing::Mask;
using packing::Piece;
using packing::Placement;
using packing::Room;
using stage::CurrentBed;
using stage::PieceOf;
using stage::StagePieces;

bool CarAtRest(const StageUI& hud) {
  auto* anim = hud.carAnimator.Get();
  return anim && anim->GetNode()->ActiveInHierarchy() && anim->CurrentClip() == "Idle";
}

// The button of the tutorial step shown now, when that step waits for a press.
engine::Node* GuideButton() {
  auto* ui = ParveloUICtl::Instance();
  engine::Node* guides = ui ? ui->GuideContainer.Get() : nullptr;
  if (!guides) return nullptr;
  for (auto* step : guides->GetComponentsInChildren<ParveloGuideClickItem>())
    if (auto* button = step->btnTrigger.Get(); button && button->GetNode()->ActiveInHierarchy())
      return button->GetNode();
  return nullptr;
}

// The pause window, while it is open (a resumed stage opens with it).
engine::Node* PauseShown() {
  auto* hud = StageUI::Instance();
  auto* pause = hud ? hud->pauseWindow.Get() : nullptr;
  return pause && pause->GetNode()->ActiveInHierarchy() ? pause->GetNode() : nullptr;
}

bool MaskShown() {
  auto* ui = ParveloUICtl::Instance();
  return ui && ui->IsControlMaskShown();
}

}  // namespace

double MistakeChance(double rate, double moveTime, int forbiddenShapes) {
  if (rate <= 0) return 0;
  double speed = moveTime > 0 ? kSlowBelt / moveTime : 1;
  double chance = rate * std::max(1.0, speed) * (1 + 0.25 * std::max(0, forbiddenShapes - 1));
  return std::min(chance, 0.9);
}

struct Autoplay::Plan {
  std::int32_t parcel = -1;
  Vec2 iconScreen;
  Vec3 target;
};

struct Autoplay::Waiting {
  std::int32_t id = -1;
  Vec2 screen;     // its icon
  float left = 0;  // seconds until it reaches the end of the belt
  Piece piece;
};

std::optional<std::vector<std::int32_t>> ParseStageRange(const std::string& text,
                                                         std::string* error) {
  const auto& table = StageTools::Instance().stageItems;
  std::vector<std::int32_t> stages;
  if (text.empty()) {
    for (auto& s : table) stages.push_back(s.id);
  } else {
    // Ranges may follow one another: "1-30,1-30" plays every stage twice in one run.
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t comma = std::min(text.find(',', start), text.size());
      std::string part = text.substr(start, comma - start);
      start = comma + 1;
      auto dash = part.find('-');
      auto first = ParseInt32(part.substr(0, dash));
      auto last = dash == std::string::npos ? first : ParseInt32(part.substr(dash + 1));
      if (!first || !last || *first > *last) {
        if (error) *error = "--autoplay expects A-B or N (stage ids), not \"" + text + "\"";
        return std::nullopt;
      }
      for (std::int32_t id = *first; id <= *last; ++id) {
        if (!StageTools::Instance().GetStageItem(id)) {
          if (error)
            *error = "--autoplay: stage " + std::to_string(id) + " is not in the stage table";
          return std::nullopt;
        }
        stages.push_back(id);
      }
    }
  }
  if (stages.empty()) {
    if (error) *error = "--autoplay: the stage table has no stage";
    return std::nullopt;
  }
  return stages;
}

std::string AutoplayResult::Json() const {
  if (!started)
    return "{\"stage\":" + std::to_string(stage) + ",\"result\":\"lose\",\"reason\":\"" + reason +
           "\"}";
  return "{\"stage\":" + std::to_string(stage) + ",\"result\":\"" + (win ? "win" : "lose") +
         "\",\"reason\":\"" + reason + "\",\"hearts\":" + std::to_string(hearts) +
         ",\"loaded\":" + std::to_string(loaded) + ",\"target\":" + std::to_string(target) +
         ",\"spawned\":" + std::to_string(spawned) + ",\"cars\":" + std::to_string(cars) +
         ",\"seconds\":" + Number(seconds) + ",\"gold\":" + std::to_string(gold) +
         ",\"xp\":" + std::to_string(xp) + ",\"saved\":" + (saved ? "true" : "false") + "}";
}

Autoplay::Autoplay(engine::Application& app, std::vector<std::int32_t> stages, std::ostream& out,
                   double mistakes)
    : app_(app),
      stages_(std::move(stages)),
      out_(out),
      finger_(app),
      mistakes_(mistakes),
      random_(app.Config().seed ^ kMistakeSalt) {
  waitFrames_ = 3;  // the game opens on its main menu first
  // Stage 1's tutorial is played like a player plays it: its parcels are loaded at
  // the marked places (the drop limit) and its button is pressed.
}

int Autoplay::ExitStatus() const {
  if (results_.size() != stages_.size()) return 1;
  for (auto& r : results_)
    if (!r.started || r.reason == "timeout" || !r.saved) return 1;
  return 0;
}

bool Autoplay::BeforeFrame() {
  if (waitFrames_ > 0) {
    --waitFrames_;
    return true;
  }
  switch (phase_) {
    case Phase::StartStage:
      StartStage();
      break;
    case Phase::TapStart:
      TapStart();
      break;
    case Phase::WaitLoad:
      WaitLoad();
      break;
    case Phase::GoHome:
      GoHome();
      break;
    case Phase::WaitPlay: {
      if (engine::Node* pause = PauseShown()) {
        finger_.Tap(pause, "btn_ContinueStage");  // a resumed stage opens paused
        break;
      }
      auto* game = GameCtl::Instance();
      auto* hud = StageUI::Instance();
      if (game && hud && game->currentStep == ParveloGameStpe::Puzzle && CarAtRest(*hud))
        phase_ = Phase::Play;
      else if (game &&
               (game->currentStep == ParveloGameStpe::Win ||
                game->currentStep == ParveloGameStpe::Lose) &&
               ended_ < 0 && Now() - stageStart_ > 3)
        phase_ = Phase::Play;  // decided before the first car came to rest
      break;
    }
    case Phase::Play:
      Play();
      break;
    case Phase::Dragging:
      Drag();
      break;
    case Phase::Finishing:
      Finish();
      break;
    case Phase::Done:
      return false;
  }
  return phase_ != Phase::Done;
}

void Autoplay::StartStage() {
  if (index_ >= stages_.size()) {
    std::size_t won = 0;
    for (auto& r : results_) won += r.win ? 1 : 0;
    out_ << "{\"summary\":{\"played\":" << results_.size() << ",\"won\":" << won
         << ",\"lost\":" << results_.size() - won << "}}" << std::endl;
    phase_ = Phase::Done;
    return;
  }
  current_ = AutoplayResult{};
  current_.stage = stages_[index_];
  auto* game = GameCtl::Instance();
  if (game && game->resume.Pending()) return;  // a stage left in play comes back first
  if (game && game->resume.Active() && game->currentStageData) {
    // The game came back to a stage it was playing when it was closed: that stage is
    // played on (paid for already, its deal going on), when it is the one due.
    if (game->currentStageData->id == current_.stage) {
      random_.Seed((app_.Config().seed ^ (kStageSeedStep * static_cast<std::uint64_t>(
                                                               current_.stage))) ^
                   kMistakeSalt);
      ended_ = -1;
      picks_ = 0;
      failedDrops_ = 0;
      judged_.clear();
      rearranged_.clear();
      Begin();
      return;
    }
    game->ClearStage();
    if (auto* ui = ParveloUICtl::Instance()) ui->ShowMainUI();
  }
  // Each stage plays from a seed of its own, made from the run's seed and the stage, so
  // that what a stage deals (and the bot's slips on it) does not hang on the stages
  // played before it.
  const std::uint64_t stageSeed =
      app_.Config().seed ^ (kStageSeedStep * static_cast<std::uint64_t>(current_.stage));
  app_.Random().Seed(stageSeed);
  random_.Seed(stageSeed ^ kMistakeSalt);
  ended_ = -1;
  picks_ = 0;
  failedDrops_ = 0;
  judged_.clear();
  rearranged_.clear();
  const StageItem* stage = StageTools::Instance().GetStageItem(current_.stage);
  // The bot tops its gold up so that the stage window lets it in.
  auto& bag = KnapsackCtl::Instance();
  if (stage && bag.GetGold() < stage->cost) bag.ChangeGold(stage->cost - bag.GetGold());
  // The stage window, as the stage's button on the map opens it.
  if (auto* ui = ParveloUICtl::Instance()) ui->ShowStageWindow(current_.stage);
  phase_ = Phase::TapStart;
  phaseFrames_ = 0;
  waitFrames_ = 2;
}

void Autoplay::TapStart() {
  auto* ui = ParveloUICtl::Instance();
  auto* window = ui ? ui->stageWindow.Get() : nullptr;
  if (window && finger_.Tap(window->GetNode(), window->btn_StartStage)) {
    phase_ = Phase::WaitLoad;
    phaseFrames_ = 0;
    return;
  }
  // No stage window to press: the stage is started directly.
  auto* game = GameCtl::Instance();
  if (game && game->StartLoadStage(current_.stage)) {
    Begin();
    return;
  }
  current_.reason = "refused";
  results_.push_back(current_);
  out_ << current_.Json() << std::endl;
  ++index_;
  phase_ = Phase::StartStage;
}

void Autoplay::WaitLoad() {
  auto* game = GameCtl::Instance();
  if (game && game->isStartLoadBlock && game->currentStageData &&
      game->currentStageData->id == current_.stage) {
    Begin();
    return;
  }
  if (++phaseFrames_ < 30) return;
  // The start was refused (the window stays open, the gold is given back).
  current_.reason = "refused";
  results_.push_back(current_);
  out_ << current_.Json() << std::endl;
  if (auto* ui = ParveloUICtl::Instance())
    if (auto* window = ui->stageWindow.Get()) window->GetNode()->SetActive(false);
  ++index_;
  phase_ = Phase::StartStage;
}

void Autoplay::Begin() {
  current_.started = true;
  stageStart_ = Now();
  phase_ = Phase::WaitPlay;
}

void Autoplay::Record() {
  auto* game = GameCtl::Instance();
  const StageItem& stage = *game->currentStageData;
  current_.win = game->currentStep == ParveloGameStpe::Win;
  auto carCount = static_cast<std::int32_t>(game->currentStageBoards.size());
  if (current_.win)
    current_.reason = "target";
  else if (game->currentHp <= 0)
    current_.reason = "hearts";
  else if (game->currentBoardIndex >= carCount)
    current_.reason = "cars";
  else
    current_.reason = "passed";
  current_.hearts = game->currentHp;
  current_.loaded = game->usedBlockNum;
  current_.target = stage.minNum;
  current_.spawned = game->loadedBlock;
  current_.cars = std::min(game->currentBoardIndex + 1, carCount);
  current_.seconds = Now() - stageStart_;
  ended_ = Now();
}

void Autoplay::Finish() {
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  // A win shows its report once the loaded car has driven off.
  bool reportUp = hud && hud->reportWindow && hud->reportWindow->GetNode()->ActiveInHierarchy();
  if (!reportUp && Now() - ended_ < 5) return;
  // The line is written once the report has paid the stage's gold and experience and
  // those saves are on disk (saves written in the background are waited for), so a
  // printed line is progress that stays.
  if (reportUp && hud->reportWindow->HasPending() && Now() - ended_ < 30) return;
  (void)game;
  // A store that answers after the write (a browser's) is waited for: the line says
  // saved only once the store has kept the saves.
  std::optional<bool> kept = net::quillfen::IOTools::Instance().SavesKept();
  if (!kept && Now() - ended_ < 120) return;
  current_.gold = KnapsackCtl::Instance().GetGold();
  current_.xp = PlayerDataCtl::Instance().GetPlayerXP();
  current_.saved = kept.value_or(false);
  results_.push_back(current_);
  out_ << current_.Json() << std::endl;
  phase_ = Phase::GoHome;
  phaseFrames_ = 0;
  waitFrames_ = 60;  // the report counts its gold and experience in
}

void Autoplay::GoHome() {
  auto* hud = StageUI::Instance();
  engine::Node* report = hud && hud->reportWindow ? hud->reportWindow->GetNode() : nullptr;
  if (phaseFrames_ == 0 && (finger_.Tap(report, current_.win ? "btn_WinHome" : "btn_LoseHome") ||
                            finger_.Tap(report, "btn_WinHome"))) {
    phaseFrames_ = 1;
    return;
  }
  auto* game = GameCtl::Instance();
  bool home = game && !game->isStartLoadBlock && game->currentStageBoards.empty();
  if (!home && ++phaseFrames_ < 30) return;
  if (!home) {
    // No report button to press: back to the main menu as that button does.
    if (hud) hud->HideReportWinow();
    if (game) game->ClearStage();
    if (auto* ui = ParveloUICtl::Instance()) ui->ShowMainUI();
  }
  ++index_;
  phase_ = Phase::StartStage;
  waitFrames_ = 2;
}

void Autoplay::Observe() {
  auto* hud = StageUI::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!hud || !scene) return;
  for (auto& weak : hud->uiItems)
    if (auto* icon = weak.Get())
      if (auto* parcel = scene->GetParveloBlockCotroller(icon->id); parcel && !parcel->isInCar)
        LooksForbidden(*parcel);
}

bool Autoplay::LooksForbidden(const ParveloBlockCotroller& parcel) {
  if (!parcel.isErrorBlock) return false;
  auto seen = judged_.find(parcel.id);
  if (seen != judged_.end()) return !seen->second;
  // The first look at a forbidden parcel decides whether the bot takes it for a
  // normal one; a tutorial's parcels are always read right.
  auto* game = GameCtl::Instance();
  bool misjudged = false;
  if (mistakes_ > 0 && game && game->currentStageData && !game->isLimit) {
    const StageItem& stage = *game->currentStageData;
    double chance =
        MistakeChance(mistakes_, stage.moveTime, static_cast<int>(stage.hazardIdMap.size()));
    misjudged = random_.Value() < chance;
  }
  judged_[parcel.id] = misjudged;
  return !misjudged;
}

std::vector<Autoplay::Waiting> Autoplay::Belt() {
  std::vector<Waiting> belt;
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!game || !hud || !scene) return belt;
  const float beltLength = hud->endPos.x - hud->startPos.x;
  const float speed = game->moveTime > 0 ? beltLength / game->moveTime : beltLength;
  for (auto& weak : hud->uiItems) {
    ParveloBlockUI* icon = weak.Get();
    if (!icon) continue;
    auto* picture = icon->GetSavedComponent<engine::Image>(icon->img_CurrentBlockIcon);
    if (!picture || !picture->GetNode()->ActiveSelf()) continue;
    ParveloBlockCotroller* parcel = scene->GetParveloBlockCotroller(icon->id);
    if (!parcel || parcel->isInCar) continue;
    if (LooksForbidden(*parcel)) continue;
    Waiting w;
    w.id = icon->id;
    w.left = speed > 0 ? (hud->endPos.x - icon->GetNode()->Position().x) / speed : 0;
    w.piece = PieceOf(*parcel);
    if (auto at = engine::ScreenCenterOf(icon->GetNode())) w.screen = *at;
    belt.push_back(w);
  }
  std::stable_sort(belt.begin(), belt.end(),
                   [](const Waiting& a, const Waiting& b) { return a.left < b.left; });
  return belt;
}

bool Autoplay::ChoosePlan(Plan& plan, bool patient) {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return false;
  Bed bed = CurrentBed(*game);
  if (!bed.free) return false;
  std::vector<Waiting> belt = Belt();
  std::erase_if(belt, [](const Waiting& w) { return w.left < kSafetyMargin; });
  auto pool = StagePieces(*game->currentStageData);
  // The parcel that leaves the belt first and fits goes first; the others waiting
  // behind it are kept in mind.
  for (std::size_t i = 0; i < belt.size(); ++i) {
    if (patient && !game->isLimit && belt[i].left > kLookAhead) return false;
    std::optional<Placement> place;
    if (game->isLimit) {
      place = Placement{KeyOf(game->limitPos)};
    } else {
      std::vector<Piece> others;
      for (std::size_t k = 0; k < belt.size(); ++k)
        if (k != i) others.push_back(belt[k].piece);
      place = packing::BestPlacement(belt[i].piece, bed, pool, others);
    }
    if (!place) continue;
    plan.parcel = belt[i].id;
    plan.iconScreen = belt[i].screen;
    plan.target = {static_cast<float>(place->node.first), 0,
                   static_cast<float>(place->node.second)};
    return true;
  }
  return false;
}

bool Autoplay::Rearrange() {
  auto* game = GameCtl::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  auto* camera = engine::Camera::Main();
  ParveloCar* car = game ? game->CurrentCar() : nullptr;
  if (!car || !scene || !camera || game->isLimit) return false;
  Bed bed = CurrentBed(*game);
  if (!bed.Valid()) return false;
  const unsigned ground = LayerMgr::Mask(LayerMgr::Instance().Ground());
  for (auto& w : Belt()) {
    if (w.left < kRearrangeSeconds || rearranged_.count(w.id) || Fits(w.piece, bed, bed.free))
      continue;
    for (auto& entry : scene->currentBlocks) {
      auto* parcel = entry.Get();
      if (!parcel || !parcel->isInCar || !parcel->GetNode()->IsChildOf(car->GetNode())) continue;
      std::vector<Vec3> cells = parcel->GetBlockPose();
      if (cells.empty()) continue;
      Mask own = 0;
      for (const Vec3& c : cells) own |= bed.BitOf(KeyOf(c));
      const Mask without = bed.free | own;
      const Piece piece = PieceOf(*parcel);
      std::optional<Cell> node;
      ForEachPlacement(piece, bed, without, [&](int c, int r, Mask m) {
        if (!node && m != own && Fits(w.piece, bed, without & ~m)) node = bed.NodeAt(piece, c, r);
      });
      if (!node) continue;
      // Pressed where one of its cells shows, as a finger takes a parcel off the car.
      Vec3 at = camera->WorldToScreenPoint(cells.front());
      Vec2 screen{at.x, at.y};
      engine::RaycastHit hit;
      if (!engine::Physics::Raycast(camera->ScreenPointToRay(screen), 1000, ground, &hit) ||
          hit.node->GetComponentInParent<ParveloBlockCotroller>() != parcel)
        continue;
      rearranged_.insert(w.id);
      drag_ = {};
      drag_.parcel = parcel->id;
      drag_.target = {static_cast<float>(node->first), 0, static_cast<float>(node->second)};
      drag_.press = screen;
      finger_.Press(screen);
      phase_ = Phase::Dragging;
      return true;
    }
  }
  return false;
}

bool Autoplay::ShouldSend() {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData || game->isLimit) return false;
  const auto cars = static_cast<std::int32_t>(game->currentStageBoards.size());
  if (game->currentBoardIndex + 1 >= cars) return false;  // the last car never leaves early
  Bed bed = CurrentBed(*game);
  if (!bed.Valid() || bed.free == bed.cells) return false;
  const StageItem& stage = *game->currentStageData;
  auto pool = StagePieces(stage);
  if (pool.empty()) return false;
  Room room = packing::RoomFor(pool, bed, bed.free);
  if (room.fitting == 0) return true;  // nothing more goes onto this car

  // A parcel that does not fit here and that the next car can still take.
  std::vector<Waiting> belt = Belt();
  bool stuck = false;
  int catchable = 0;
  for (auto& w : belt) {
    if (w.left < kSafetyMargin) continue;
    ++catchable;
    if (w.left >= kSwapSeconds && !Fits(w.piece, bed, bed.free)) stuck = true;
  }
  if (!stuck) return false;

  // Sending wastes the free cells of this car; keeping it means letting that
  // parcel pass, and likely a few more before one fits again. Weigh both against
  // what the stage can still spare: room on the cars to come, and parcels.
  int hazards = 0;
  for (auto& [shape, count] : stage.hazardIdMap) hazards += count;
  const int need = stage.minNum - game->usedBlockNum;
  const int toCome =
      stage.totalNum - game->loadedBlock - std::max(0, hazards - static_cast<int>(judged_.size()));
  const double spareParcels = toCome + catchable - need;
  if (spareParcels <= 0) return true;
  double avg = 0;
  for (auto& p : pool) avg += p.size;
  avg /= static_cast<double>(pool.size());
  int later = 0;
  for (auto i = static_cast<std::size_t>(game->currentBoardIndex + 1);
       i < game->currentStageBoards.size(); ++i)
    if (auto* car = game->currentStageBoards[i].Get())
      later += static_cast<int>(car->parveloBlockItems.size());
  const double spareRoom = kPacking * later / avg - need;  // in parcels, once this car is gone
  const double fit = static_cast<double>(room.fitting) / static_cast<double>(pool.size());
  const double ifSent = std::min(spareRoom, spareParcels);
  const double ifKept = std::min(spareRoom + 1, spareParcels - 1 / fit);
  return ifSent >= ifKept;
}

void Autoplay::Play() {
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  if (!game || !hud || !game->currentStageData) return;
  if (game->currentStep == ParveloGameStpe::Win || game->currentStep == ParveloGameStpe::Lose) {
    if (ended_ < 0) Record();
    phase_ = Phase::Finishing;
    return;
  }
  const StageItem& stage = *game->currentStageData;
  if (Now() - stageStart_ > stage.totalNum * stage.blockSpan + stage.moveTime + 120) {
    Record();
    current_.reason = "timeout";
    phase_ = Phase::Finishing;
    return;
  }
  Observe();
  if (game->currentStep != ParveloGameStpe::Puzzle || game->currentSelBlock || MaskShown() ||
      !CarAtRest(*hud))
    return;

  // A player looks again a few times a second, not every frame.
  if (app_.Time().frame < nextLook_) return;
  nextLook_ = app_.Time().frame + kLookFrames;

  // A tutorial step that waits for its button: press it.
  if (engine::Node* button = GuideButton()) {
    if (auto at = engine::ScreenCenterOf(button)) {
      finger_.Tap(*at);
    }
    return;
  }

  Plan plan;
  const bool send = ShouldSend();
  if (ChoosePlan(plan, !send)) {
    drag_ = {};
    drag_.parcel = plan.parcel;
    drag_.target = plan.target;
    drag_.press = plan.iconScreen;
    drag_.useHold = (++picks_ % 3) == 0;
    finger_.Press(plan.iconScreen);
    phase_ = Phase::Dragging;
    return;
  }

  // Nothing on the belt goes onto this car now. Moving a parcel on the car may
  // make room; else perhaps the next car should come.
  if (Rearrange()) return;
  if (!send) return;
  auto* button = hud->GetSavedComponent<engine::Button>(hud->btn_ChangeNext);
  if (!button) return;
  if (auto at = engine::ScreenCenterOf(button->GetNode())) {
    finger_.Tap(*at);
    waitFrames_ = 3;  // the car starts to leave; play resumes once the next one is at rest
  }
}

void Autoplay::Drag() {
  auto* game = GameCtl::Instance();
  if (!game) return;
  const bool ended =
      game->currentStep == ParveloGameStpe::Win || game->currentStep == ParveloGameStpe::Lose;
  drag_.step += 1;
  if (drag_.step == 1) {
    if (drag_.useHold) {
      drag_.holdFrames = kHoldFrames;
      return;
    }
    finger_.MoveTo(drag_.press + Vec2{0, 30});  // past the drag threshold: the parcel is taken up
    return;
  }
  if (drag_.holdFrames > 0) {
    --drag_.holdFrames;
    drag_.step = 1;
    return;
  }
  ParveloBlockCotroller* held = game->currentSelBlock.Get();
  if (drag_.step == 2) {
    if (!held) {
      // The pick-up did not happen (the icon left the belt, the stage ended).
      finger_.Release();
      phase_ = Phase::Play;
      waitFrames_ = 2;
      return;
    }
    if (held->id != drag_.parcel) {
      // The press found the icon lying over the one aimed at: place that one.
      auto place = packing::BestPlacement(PieceOf(*held), CurrentBed(*game),
                                          StagePieces(*game->currentStageData), {});
      if (LooksForbidden(*held) || !place) {
        finger_.Release();  // let go over the belt: it flies back
        phase_ = Phase::Play;
        waitFrames_ = 15;
        return;
      }
      drag_.parcel = held->id;
      drag_.target = {static_cast<float>(place->node.first), 0,
                      static_cast<float>(place->node.second)};
    }
    // Where the finger must go: the parcel in the hand is drawn where its cells
    // would lie on the ground and keeps its place against the finger on the
    // screen, so the finger moves as its drawing must.
    auto* camera = engine::Camera::Main();
    if (!camera) {
      finger_.Release();
      phase_ = Phase::Play;
      return;
    }
    Vec3 shown = held->GetNode()->Position();
    Vec3 to = camera->WorldToScreenPoint({drag_.target.x, 0, drag_.target.z});
    Vec3 from = camera->WorldToScreenPoint({shown.x, 0, shown.z});
    Vec2 goal = finger_.Position() + Vec2{to.x - from.x, to.y - from.y};
    drag_.moveGoal = goal;
    drag_.moveFrom = finger_.Position();
  }
  if (drag_.step >= 2 && drag_.step < 2 + kMoveFrames) {
    float t = static_cast<float>(drag_.step - 1) / kMoveFrames;
    finger_.MoveTo(drag_.moveFrom + (drag_.moveGoal - drag_.moveFrom) * t);
    return;
  }
  if (drag_.step == 2 + kMoveFrames) return;  // one still frame on the target
  if (drag_.step == 3 + kMoveFrames) {
    finger_.Release();
    return;
  }
  // Wait for the drop to settle (a rejected one flies back first).
  if (!ended && (game->currentSelBlock || game->currentStep == ParveloGameStpe::BlockAutoMove))
    return;
  phase_ = Phase::Play;
}

}  // namespace app
