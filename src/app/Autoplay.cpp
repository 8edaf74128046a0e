#include "app/Autoplay.hpp"

#include <algorithm>
#include <array>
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
#include "guide/ParveloGuideClickItem.hpp"
#include "progress/KnapsackCtl.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "stage/GameCtl.hpp"
#include "stage/LayerMgr.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;
using Cell = std::pair<int, int>;  // world x, z of a cell centre (whole units)

constexpr int kPointer = 0;
constexpr int kMoveFrames = 6;
constexpr int kLookFrames = 6;         // how often an idle bot looks at the belt again
constexpr int kHoldFrames = 36;        // a little over the half second of a hold
constexpr double kSafetyMargin = 0.8;  // seconds an icon must still ride when it is taken

Cell KeyOf(Vec3 p) {
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.z))};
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

// Screen point of the centre of a UI node.
std::optional<Vec2> ScreenCentre(engine::Node* node) {
  auto* rect = node ? node->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return std::nullopt;
  auto c = rect->WorldCorners();
  return engine::CanvasToScreen((c[0] + c[2]) * 0.5f);
}

// The touch-plane point under a screen point, as the touch input finds it.
std::optional<Vec3> PlanePoint(Vec2 screen) {
  auto* camera = engine::Camera::Main();
  if (!camera) return std::nullopt;
  engine::RaycastHit hit;
  unsigned mask = LayerMgr::Mask(LayerMgr::Instance().TouchPlan());
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(screen), 1000, mask, &hit))
    return std::nullopt;
  return hit.point;
}

// A set of cells on the ground, as a small bitmap (beds stay within a few dozen
// units of the origin). Iterated in the order of (x, z).
class CellSet {
 public:
  bool count(const Cell& c) const {
    auto i = Index(c);
    return i >= 0 && bits_[static_cast<std::size_t>(i)];
  }
  void insert(const Cell& c) {
    auto i = Index(c);
    if (i < 0 || bits_[static_cast<std::size_t>(i)]) return;
    bits_[static_cast<std::size_t>(i)] = 1;
    ++size_;
    lo_ = {std::min(lo_.first, c.first), std::min(lo_.second, c.second)};
    hi_ = {std::max(hi_.first, c.first), std::max(hi_.second, c.second)};
  }
  void erase(const Cell& c) {
    auto i = Index(c);
    if (i < 0 || !bits_[static_cast<std::size_t>(i)]) return;
    bits_[static_cast<std::size_t>(i)] = 0;
    --size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  template <class F>
  void ForEach(F visit) const {
    for (int x = lo_.first; x <= hi_.first; ++x)
      for (int z = lo_.second; z <= hi_.second; ++z)
        if (count({x, z})) visit(Cell{x, z});
  }

 private:
  static constexpr int kSide = 96;
  static int Index(const Cell& c) {
    int x = c.first + kSide / 2, z = c.second + kSide / 2;
    if (x < 0 || z < 0 || x >= kSide || z >= kSide) return -1;
    return x * kSide + z;
  }
  std::array<std::uint8_t, kSide * kSide> bits_{};
  std::size_t size_ = 0;
  Cell lo_{kSide, kSide}, hi_{-kSide, -kSide};
};

// The free cells of the current car: its cells not covered by a parcel resting on it.
CellSet FreeCells(const GameCtl& game) {
  CellSet free;
  ParveloCar* car = game.CurrentCar();
  if (!car) return free;
  for (auto& item : car->parveloBlockItems)
    if (auto* cell = item.Get()) free.insert(KeyOf(cell->GetNode()->Position()));
  if (auto* scene = ParveloStageSceneMgr::Instance())
    for (auto& entry : scene->currentBlocks) {
      auto* parcel = entry.Get();
      if (!parcel || !parcel->isInCar || !parcel->GetNode()->IsChildOf(car->GetNode())) continue;
      if (parcel == game.currentSelBlock.Get()) continue;
      for (const Vec3& p : parcel->GetBlockPose()) free.erase(KeyOf(p));
    }
  return free;
}

// The cells of a shape relative to its parcel node, as the parcel lays them out.
std::vector<Cell> ShapeCells(const CellGrid& grid) {
  std::vector<Cell> cells;
  auto isize = static_cast<std::int32_t>(grid.size());
  auto jsize = isize ? static_cast<std::int32_t>(grid.front().size()) : 0;
  for (std::int32_t i = 0; i < isize; ++i)
    for (std::int32_t j = 0;
         j < static_cast<std::int32_t>(grid[static_cast<std::size_t>(i)].size()); ++j)
      if (grid[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] == 1)
        cells.push_back(KeyOf(ParveloBlockCotroller::CellPosition(i, j, isize, jsize)));
  return cells;
}

// The cells of a parcel relative to its node.
std::vector<Cell> ShapeOf(const ParveloBlockCotroller& parcel) {
  std::vector<Cell> shape;
  for (auto& item : parcel.blockItems)
    if (auto* cell = item.Get()) shape.push_back(KeyOf(cell->GetNode()->LocalPosition()));
  return shape;
}

struct Placement {
  Cell node;  // where the parcel node rests
  int score = -1;
};

// Every place the shape fits among the free cells, as the cells it would cover.
template <class Visit>
void ForEachPlacement(const std::vector<Cell>& shape, const CellSet& free, Visit visit) {
  if (shape.empty()) return;
  std::vector<Cell> covered;
  free.ForEach([&](const Cell& f) {
    Cell node{f.first - shape.front().first, f.second - shape.front().second};
    covered.clear();
    bool fits = true;
    for (const Cell& c : shape) {
      Cell at{node.first + c.first, node.second + c.second};
      if (!free.count(at)) {
        fits = false;
        break;
      }
      covered.push_back(at);
    }
    if (fits) visit(node, covered);
  });
}

bool Fits(const std::vector<Cell>& shape, const CellSet& free) {
  bool any = false;
  ForEachPlacement(shape, free, [&](const Cell&, const std::vector<Cell>&) { any = true; });
  return any;
}

// How many of the stage's shapes still fit somewhere.
int FittingShapes(const std::vector<std::vector<Cell>>& pool, const CellSet& free) {
  int n = 0;
  for (auto& shape : pool) n += Fits(shape, free) ? 1 : 0;
  return n;
}

// The best place for the shape: the one after which most of the stage's shapes
// still fit, then the one touching the most walls and parcels (a tight packing),
// then the top-left one.
std::optional<Placement> BestPlacement(const std::vector<Cell>& shape, const CellSet& free,
                                       const std::vector<std::vector<Cell>>& pool) {
  std::optional<Placement> best;
  ForEachPlacement(shape, free, [&](const Cell& node, const std::vector<Cell>& covered) {
    CellSet rest = free;
    for (auto& c : covered) rest.erase(c);
    int contact = 0;
    for (const Cell& at : covered)
      for (auto [dx, dz] : {Cell{2, 0}, Cell{-2, 0}, Cell{0, 2}, Cell{0, -2}}) {
        Cell n{at.first + dx, at.second + dz};
        if (!rest.count(n) && std::find(covered.begin(), covered.end(), n) == covered.end())
          ++contact;
      }
    Placement p{node, FittingShapes(pool, rest) * 100 + contact};
    auto better = [](const Placement& a, const Placement& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.node.second != b.node.second) return a.node.second > b.node.second;
      return a.node.first < b.node.first;
    };
    if (!best || better(p, *best)) best = p;
  });
  return best;
}

std::vector<std::vector<Cell>> StagePool(const StageItem& stage) {
  std::vector<std::vector<Cell>> pool;
  for (auto id : stage.blockIDArr)
    if (const auto* shape = BaseBlockDataTools::Instance().GetBaseBlockDataItem(id))
      pool.push_back(ShapeCells(shape->BlockDataList));
  return pool;
}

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

bool MaskShown() {
  auto* ui = ParveloUICtl::Instance();
  return ui && ui->IsControlMaskShown();
}

}  // namespace

struct Autoplay::Plan {
  std::int32_t parcel = -1;
  Vec2 iconScreen;
  Vec3 target;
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
         ",\"xp\":" + std::to_string(xp) + "}";
}

Autoplay::Autoplay(engine::Application& app, std::vector<std::int32_t> stages, std::ostream& out)
    : app_(app), stages_(std::move(stages)), out_(out) {
  waitFrames_ = 3;  // the game opens on its main menu first
  // Stage 1's tutorial is played like a player plays it: its parcels are loaded at
  // the marked places (the drop limit) and its button is pressed.
}

int Autoplay::ExitStatus() const {
  if (results_.size() != stages_.size()) return 1;
  for (auto& r : results_)
    if (!r.started || r.reason == "timeout") return 1;
  return 0;
}

void Autoplay::Emit(int type, Vec2 screen) {
  engine::PlatformEvent e;
  e.type = static_cast<engine::PlatformEvent::Type>(type);
  e.pointer = kPointer;
  e.position = screen;
  app_.InjectEvent(e);
}

void Autoplay::Press(Vec2 screen) {
  Emit(static_cast<int>(engine::PlatformEvent::Type::PointerDown), screen);
  drag_.pointer = screen;
}

void Autoplay::MoveTo(Vec2 screen) {
  Emit(static_cast<int>(engine::PlatformEvent::Type::PointerMove), screen);
  drag_.pointer = screen;
}

void Autoplay::Release() {
  Emit(static_cast<int>(engine::PlatformEvent::Type::PointerUp), drag_.pointer);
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

bool Autoplay::Tap(engine::Node* root, const std::string& name) {
  engine::Node* node = root ? root->FindDeep(name, true) : nullptr;
  if (!node || !node->ActiveInHierarchy()) return false;
  auto at = ScreenCentre(node);
  if (!at) return false;
  Press(*at);
  Release();
  return true;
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
  ended_ = -1;
  picks_ = 0;
  failedDrops_ = 0;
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
  if (window && Tap(window->GetNode(), window->btn_StartStage)) {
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
  // The line is written once the report has paid the stage's gold and experience: every
  // payment is on disk before it returns, so a printed line is progress that stays.
  if (reportUp && hud->reportWindow->HasPending() && Now() - ended_ < 30) return;
  (void)game;
  current_.gold = KnapsackCtl::Instance().GetGold();
  current_.xp = PlayerDataCtl::Instance().GetPlayerXP();
  results_.push_back(current_);
  out_ << current_.Json() << std::endl;
  phase_ = Phase::GoHome;
  phaseFrames_ = 0;
  waitFrames_ = 60;  // the report counts its gold and experience in
}

void Autoplay::GoHome() {
  auto* hud = StageUI::Instance();
  engine::Node* report = hud && hud->reportWindow ? hud->reportWindow->GetNode() : nullptr;
  if (phaseFrames_ == 0 &&
      (Tap(report, current_.win ? "btn_WinHome" : "btn_LoseHome") || Tap(report, "btn_WinHome"))) {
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

bool Autoplay::ChoosePlan(Plan& plan) {
  auto* game = GameCtl::Instance();
  auto* hud = StageUI::Instance();
  auto* scene = ParveloStageSceneMgr::Instance();
  if (!game || !hud || !scene || !game->currentStageData) return false;
  CellSet free = FreeCells(*game);
  if (free.empty()) return false;
  const float beltLength = hud->endPos.x - hud->startPos.x;
  const float speed = game->moveTime > 0 ? beltLength / game->moveTime : beltLength;
  for (auto& weak : hud->uiItems) {
    ParveloBlockUI* icon = weak.Get();
    if (!icon) continue;
    auto* picture = icon->GetSavedComponent<engine::Image>(icon->img_CurrentBlockIcon);
    if (!picture || !picture->GetNode()->ActiveSelf()) continue;
    ParveloBlockCotroller* parcel = scene->GetParveloBlockCotroller(icon->id);
    if (!parcel || parcel->isInCar || parcel->isErrorBlock) continue;
    float left = hud->endPos.x - icon->GetNode()->Position().x;
    if (left < speed * kSafetyMargin) continue;
    std::vector<Cell> shape = ShapeOf(*parcel);
    std::optional<Placement> place;
    if (game->isLimit) {
      place = Placement{KeyOf(game->limitPos), 0};
    } else {
      place = BestPlacement(shape, free, StagePool(*game->currentStageData));
    }
    if (!place) continue;
    auto at = ScreenCentre(icon->GetNode());
    if (!at) continue;
    plan.parcel = icon->id;
    plan.iconScreen = *at;
    plan.target = {static_cast<float>(place->node.first), 0,
                   static_cast<float>(place->node.second)};
    return true;
  }
  return false;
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
  if (game->currentStep != ParveloGameStpe::Puzzle || game->currentSelBlock || MaskShown() ||
      !CarAtRest(*hud))
    return;

  // A player looks again a few times a second, not every frame.
  if (app_.Time().frame < nextLook_) return;
  nextLook_ = app_.Time().frame + kLookFrames;

  // A tutorial step that waits for its button: press it.
  if (engine::Node* button = GuideButton()) {
    if (auto at = ScreenCentre(button)) {
      Press(*at);
      Release();
    }
    return;
  }

  Plan plan;
  if (ChoosePlan(plan)) {
    drag_ = {};
    drag_.parcel = plan.parcel;
    drag_.target = plan.target;
    drag_.press = plan.iconScreen;
    drag_.useHold = (++picks_ % 3) == 0;
    Press(plan.iconScreen);
    phase_ = Phase::Dragging;
    return;
  }

  // Nothing on the belt goes onto this car now. Send it off when most of the
  // stage's shapes no longer fit, or when a parcel that does not fit is about to
  // pass a car that is half full.
  const bool nextCar =
      game->currentBoardIndex + 1 < static_cast<std::int32_t>(game->currentStageBoards.size());
  if (!nextCar) return;
  CellSet free = FreeCells(*game);
  std::size_t carCells = game->CurrentCar() ? game->CurrentCar()->parveloBlockItems.size() : 0;
  if (carCells == 0 || free.size() == carCells) return;
  auto pool = StagePool(stage);
  const bool mostlyFull = FittingShapes(pool, free) * 2 <= static_cast<int>(pool.size());
  bool urgent = false;
  if (free.size() * 2 <= carCells) {
    const float beltLength = hud->endPos.x - hud->startPos.x;
    const float speed = game->moveTime > 0 ? beltLength / game->moveTime : beltLength;
    auto* scene = ParveloStageSceneMgr::Instance();
    for (auto& weak : hud->uiItems) {
      auto* icon = weak.Get();
      auto* parcel = icon && scene ? scene->GetParveloBlockCotroller(icon->id) : nullptr;
      if (!parcel || parcel->isInCar || parcel->isErrorBlock) continue;
      if (hud->endPos.x - icon->GetNode()->Position().x < speed * 2.5f) urgent = true;
    }
  }
  if (!mostlyFull && !urgent) return;
  auto* button = hud->GetSavedComponent<engine::Button>(hud->btn_ChangeNext);
  if (!button) return;
  if (auto at = ScreenCentre(button->GetNode())) {
    Press(*at);
    Release();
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
    MoveTo(drag_.press + Vec2{0, 30});  // past the drag threshold: the parcel is taken up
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
      Release();
      phase_ = Phase::Play;
      waitFrames_ = 2;
      return;
    }
    if (held->id != drag_.parcel) {
      // The press found the icon lying over the one aimed at: place that one.
      auto place =
          BestPlacement(ShapeOf(*held), FreeCells(*game), StagePool(*game->currentStageData));
      if (held->isErrorBlock || !place) {
        Release();  // let go over the belt: it flies back
        phase_ = Phase::Play;
        waitFrames_ = 15;
        return;
      }
      drag_.parcel = held->id;
      drag_.target = {static_cast<float>(place->node.first), 0,
                      static_cast<float>(place->node.second)};
    }
    // Where the finger must go: the parcel moves by twice the finger's path on the
    // touch plane, from where it was shown when picked.
    Vec3 lifted = drag_.target + game->blockOffset;
    Vec3 shown = game->PickUpPosition(*held);
    Vec3 along = (lifted - shown) / 2;
    auto f0 = PlanePoint(drag_.press);
    auto fx = PlanePoint(drag_.press + Vec2{100, 0});
    auto fy = PlanePoint(drag_.press + Vec2{0, 100});
    if (!f0 || !fx || !fy || fx->x == f0->x || fy->z == f0->z) {
      Release();
      phase_ = Phase::Play;
      return;
    }
    Vec2 perUnit{100 / (fx->x - f0->x), 100 / (fy->z - f0->z)};
    Vec2 goal = drag_.press + Vec2{along.x * perUnit.x, along.z * perUnit.y};
    drag_.moveGoal = goal;
    drag_.moveFrom = drag_.pointer;
  }
  if (drag_.step >= 2 && drag_.step < 2 + kMoveFrames) {
    float t = static_cast<float>(drag_.step - 1) / kMoveFrames;
    MoveTo(drag_.moveFrom + (drag_.moveGoal - drag_.moveFrom) * t);
    return;
  }
  if (drag_.step == 2 + kMoveFrames) return;  // one still frame on the target
  if (drag_.step == 3 + kMoveFrames) {
    Release();
    return;
  }
  // Wait for the drop to settle (a rejected one flies back first).
  if (!ended && (game->currentSelBlock || game->currentStep == ParveloGameStpe::BlockAutoMove))
    return;
  phase_ = Phase::Play;
}

}  // namespace app
