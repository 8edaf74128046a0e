/*
 * Runs the stage HUD: counters, hearts, the car animation, the parcels riding the belt and the
 * windows above them. StartLoadStage resets the texts and shows the loading object, which
 * StartStage or ShowResumed hides again. A parcel on the belt is an icon with its own tween,
 * listed in uiItems so that it can be found by parcel id, stopped or destroyed. Car, heart and
 * parcel figures come from GameCtl, so much of the code returns early without a current stage. The
 * CarLeaveFinished event brings on the next car, and a question pauses the game until one of its
 * buttons is pressed.
 */
#include "ui/StageUI.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "data/BaseBlockDataTools.hpp"
#include "data/Constances.hpp"
#include "data/ForbiddenTools.hpp"
#include "data/SpriteTools.hpp"
#include "data/StringTools.hpp"
#include "engine/Canvas.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Tween.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "stage/CarAnimFollow.hpp"
#include "stage/GameCtl.hpp"
#include "ui/HeartBreak.hpp"
#include "ui/HintTools.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageViewFit.hpp"
#include "ui/TransFormExtension.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;
using net::quillfen::ResourceLoadTools;

namespace {

std::string Ratio(std::int32_t a, std::int32_t b) {
  return std::to_string(a) + "/" + std::to_string(b);
}

engine::Vec3 CenterOf(engine::Node* node) {
  return TransFormExtension::GetUICenter(node ? node->GetComponent<engine::RectTransform>()
                                              : nullptr);
}

// A missing name is logged here and comes back as null, so callers only have to cope with the
// null.
engine::Node* Descendant(engine::Node* root, std::string_view name) {
  engine::Node* node = TransFormExtension::FindDescendent(root, name);
  if (!node) engine::log::Error("StageUI: no \"" + std::string(name) + "\" in the HUD");
  return node;
}

}  // namespace

void StageUI::OnWake() {
  UIBase::OnWake();
  instance = this;
  Declare(this, this);
  InitUI();
}

void StageUI::OnEnable() {
  EventCenter::Instance().AddListener(EventKey::CarLeaveFinished,
                                      Listener(this, &StageUI::Event_CarLeaveFinished));
}

// The removal has to name the same object and method that OnEnable added. While the HUD is
// disabled, a finished car does not advance the stage.
void StageUI::OnDisable() {
  EventCenter::Instance().RemoveListener(EventKey::CarLeaveFinished,
                                         Listener(this, &StageUI::Event_CarLeaveFinished));
}

// Stores the belt's points as positions, not as nodes. A ride gets its end point when it is
// created, so calling this again affects only icons made afterwards.
void StageUI::FindBeltEnds() {
  startPos = CenterOf(GetSavedComponent<engine::Node>(con_BlockStartPos));
  endPos = CenterOf(GetSavedComponent<engine::Node>(con_BlockEndPos));
  midPos = CenterOf(GetSavedComponent<engine::Node>(con_BlockMidPos));
}

// Binds the buttons and loads the pause window and the loading object. A missing template is
// logged and its reference stays null, which is why the later methods test each reference before
// using it.
void StageUI::InitUI() {
  FindBeltEnds();
  blockCon = GetSavedComponent<engine::Node>(con_BlockContainer);

  AddClickListener(btn_ChangeNext, [this] { SendCarPressed(); });
  AddClickListener(btn_Pause, [this] { PauseGame(); });
  AddClickListener(btn_Hint, [this] { AskHint(); });

  engine::Node* root = GetNode();
  auto& loader = ResourceLoadTools::Instance();
  if (engine::Node* pause = loader.Load<engine::Node>(Constances::PauseWindowPrefabPath)) {
    pauseWindow = pause->GetComponent<PauseWindow>();
    TransFormExtension::SetParentAndZero(pause, Descendant(root, "PauseWindowContainer"));
  } else {
    engine::log::Error("StageUI: no template \"" + std::string(Constances::PauseWindowPrefabPath) +
                       "\"");
  }

  if (engine::Node* anim = Descendant(root, "CarAnim"))
    carAnimator = anim->GetComponent<engine::Animator>();

  if (engine::Node* loading =
          loader.Load<engine::Node>(Constances::StageLoading, Descendant(root, "LoadingContainer")))
    loadingObj = loading;
  else
    engine::log::Error("StageUI: no template \"" + std::string(Constances::StageLoading) + "\"");
  // The loading object is needed only between StartLoadStage and the start of play.
  HideLoading();
}

void StageUI::AskHint() {
  // The flag is tested as well as the button's CanvasGroup, so a call that arrives some other way
  // is also ignored while a guide holds the HUD.
  if (heldForGuide_) return;
  HintTools::Instance().Ask();
  // Asking may have used up a free hint, so the count is written again.
  ShowHintCount();
}

// Blocks or frees the hint and send buttons together. The flag stops their handlers, and a
// CanvasGroup makes the buttons themselves dim and unresponsive.
void StageUI::HoldForGuide(bool held) {
  heldForGuide_ = held;
  for (const std::string* name : {&btn_Hint, &btn_ChangeNext}) {
    auto* button = GetSavedComponent<engine::Button>(*name);
    engine::Node* node = button ? button->GetNode() : nullptr;
    if (!node) continue;
    auto* group = node->GetComponent<engine::CanvasGroup>();
    if (!group) {
      // The group is added at the first hold only; a button that never had one has nothing to undo
      // on release.
      if (!held) continue;
      group = node->AddComponent<engine::CanvasGroup>();
    }
    group->Interactable(!held);
    group->Alpha(held ? kHeldAlpha : 1);
  }
}

// Shows either the number of free hints or, once none is left, the video picture in its place.
void StageUI::ShowHintCount() {
  const std::int32_t left = HintTools::Instance().FreeHints();
  if (left > 0) {
    ShowUI<engine::Text>(txt_HintCount);
    SetText(txt_HintCount, std::to_string(left));
    HideUI<engine::Image>(img_HintVideo);
  } else {
    HideUI<engine::Text>(txt_HintCount);
    ShowUI<engine::Image>(img_HintVideo);
  }
}

// The report window is made when the first stage starts, not with the scene: the first
// frame does not wait for a window it does not show.
void StageUI::InitReport() {
  if (reportMade_) return;
  // Set before loading, so a missing template is logged once and not tried again at every stage.
  reportMade_ = true;
  ReportWindowContainer = Descendant(GetNode(), "ReportWindowContainer");
  engine::Node* report =
      ResourceLoadTools::Instance().Load<engine::Node>(Constances::ReportWindowPrefabPath);
  if (!report) {
    engine::log::Error("StageUI: no template \"" + std::string(Constances::ReportWindowPrefabPath) +
                       "\"");
    return;
  }
  reportWindow = report->GetComponent<ReportWindow>();
  report->SetParent(ReportWindowContainer.Get());
  report->LocalPosition({0, 0, 0});
  report->LocalScale({1, 1, 1});
  report->LocalRotation(engine::Quat::Identity());
  // The window stays hidden until ShowReportWindow needs it.
  report->SetActive(false);
}

// Resets the HUD for the stage in GameCtl::currentStageData, which must be set before the call;
// without it only the report window and the guide hold are dealt with.
void StageUI::StartLoadStage() {
  InitReport();
  HoldForGuide(false);  // a tutorial takes them again when it starts
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return;
  const StageItem& stage = *game->currentStageData;
  usedBlockNum = 0;
  SetText(txt_StageName, StringTools::Instance().Row("stage", stage.id, stage.name));
  SetText(txt_SurplusBlocks, std::to_string(stage.totalNum));
  SetText(txt_PassCondition, Ratio(usedBlockNum, stage.minNum));
  // With 0 hearts counted as shown, ChangeHP finds none to have been lost and plays no break.
  shownHp_ = 0;  // a new stage's hearts come in whole
  ChangeHP();
  ShowHintCount();
  ShowLoading();
  // The car stays out of sight until StartStage or ShowResumed switches it on.
  if (auto* anim = carAnimator.Get()) anim->GetNode()->SetActive(false);
}

// Does slow picture work ahead of play: the stage's own pictures, the report's, and then every
// picture of each shape the stage uses, at the scale it will have on the belt.
void StageUI::PrepareStage() {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return;
  InitReport();
  // At the sizes of this stage's view, which the next frame would fit to its cars.
  StageViewFit::FitNow();
  game->PrepareStagePictures();
  if (auto* report = reportWindow.Get()) report->PreparePictures();
  std::vector<std::int32_t> shapes = game->StageShapes();
  if (shapes.empty()) return;
  // One icon, shown each good in turn, gone before the frame is drawn.
  engine::Node* node =
      ResourceLoadTools::Instance().Load<engine::Node>(Constances::BlockUIItem, blockCon.Get());
  // This icon never enters uiItems and gets no tween, so the lookups by parcel id cannot find it.
  auto* icon = node ? node->GetComponent<ParveloBlockUI>() : nullptr;
  if (icon) {
    node->LocalScale({1, 1, 1});
    node->LocalRotation(engine::Quat::Identity());
    node->Position(startPos);
    const BaseBlockDataTools& table = BaseBlockDataTools::Instance();
    for (std::int32_t shape : shapes)
      if (const BaseBlockDataItem* item = table.GetBaseBlockDataItem(shape))
        for (std::int32_t picture : item->picIDs) {
          // ShowOnIcon sets both picture and scale, so it has to run before PrepareUi for the
          // result to match what CreateBlock shows later.
          ShowOnIcon(*icon, *item, picture);
          engine::PrepareUi(*node);
        }
  }
  if (node) node->Destroy();
}

// Uncovers the HUD and brings in the first car. The texts that depend on the car and on the
// forbidden goods are written here, since StartLoadStage leaves them alone.
void StageUI::StartStage() {
  HideLoading();
  ShowCarInAnimation();
  ChangeCarNum();
  SetForbidden();
  ShowStageTip();
}

void StageUI::ShowStageTip() {
  // The first stage of a chapter tells in one line what the chapter brings.
  auto* game = GameCtl::Instance();
  auto* ui = ParveloUICtl::Instance();
  if (!game || !game->currentStageData || !ui) return;
  // Stage 12, for example, looks up "stage_tip.12"; a stage without such a text shows no tip.
  const std::string key = "stage_tip." + std::to_string(game->currentStageData->id);
  const StringTools& strings = StringTools::Instance();
  if (strings.Has(key)) ui->ShowTips(strings.Text(key));
}

// Puts an icon for the parcel on the belt and moves it at constant speed from `from` to `to`. When
// no icon can be made, moveEnd is called at once, so the caller still hears that this parcel's
// ride is over.
void StageUI::CreateBlock(const ParveloBlock& parcel, engine::Vec3 from, engine::Vec3 to,
                          float seconds, bool isDestroyEnd, MoveEnd moveEnd) {
  engine::Node* node =
      ResourceLoadTools::Instance().Load<engine::Node>(Constances::BlockUIItem, blockCon.Get());
  if (!node) {
    engine::log::Error("StageUI: no template \"" + std::string(Constances::BlockUIItem) + "\"");
    if (moveEnd) moveEnd(parcel.id);
    return;
  }
  node->LocalScale({1, 1, 1});
  node->LocalRotation(engine::Quat::Identity());
  node->Position(from);
  auto* icon = node->GetComponent<ParveloBlockUI>();
  if (!icon) {
    engine::log::Error("StageUI: the conveyor icon has no ParveloBlockUI");
    node->Destroy();
    if (moveEnd) moveEnd(parcel.id);
    return;
  }
  icon->id = parcel.id;
  if (parcel.itemData) {
    // picIndex selects one of the shape's pictures; an index outside the list, including a
    // negative one, which becomes huge in the cast, falls back to picture 0.
    auto index = static_cast<std::size_t>(parcel.picIndex);
    const auto& pics = parcel.itemData->picIDs;
    ShowOnIcon(*icon, *parcel.itemData, index < pics.size() ? pics[index] : 0);
  }
  // The ride can outlast the HUD or the icon, so the callback holds weak references and a copy of
  // the id.
  engine::Weak<StageUI> self(this);
  engine::Weak<ParveloBlockUI> weakIcon(icon);
  std::int32_t id = parcel.id;
  icon->moveTween =
      engine::Tweens::MoveWorld(node, to, seconds, engine::Ease::Linear)
          .OnComplete([self, weakIcon, id, isDestroyEnd, moveEnd] {
            // The icon leaves the list and is destroyed before moveEnd runs, so code called from
            // there no longer finds it. With isDestroyEnd false it stays listed at its end point.
            if (isDestroyEnd)
              if (auto* hud = self.Get()) {
                std::erase_if(hud->uiItems, [&](auto& w) { return w.Get() == weakIcon.Get(); });
                if (auto* i = weakIcon.Get()) i->GetNode()->Destroy();
              }
            if (moveEnd) moveEnd(id);
          });
  uiItems.emplace_back(icon);
  // Counts the parcels not loaded yet: with 30 in the stage and 4 loaded it shows 26.
  if (auto* game = GameCtl::Instance(); game && game->currentStageData)
    SetText(txt_SurplusBlocks,
            std::to_string(game->currentStageData->totalNum - game->loadedBlock));
}

// Sets the picture and scales it for the belt. The shape's size in cells is its number of rows by
// its widest row, since rows may differ in length.
void StageUI::ShowOnIcon(ParveloBlockUI& icon, const BaseBlockDataItem& shape,
                         std::int32_t picture) {
  icon.ChangeCurrentBlockIcon(picture);
  const CellGrid& cells = shape.BlockDataList;
  std::size_t columns = 0;
  for (auto& row : cells) columns = std::max(columns, row.size());
  auto* image = icon.GetSavedComponent<engine::Image>(icon.img_CurrentBlockIcon);
  // The scale is worked out from the unscaled SizeDelta, so showing another picture on the same
  // icon does not build on the scale before.
  if (auto* rect = image ? image->GetNode()->GetComponent<engine::RectTransform>() : nullptr) {
    float s = BeltScale(rect->SizeDelta(), static_cast<int>(columns),
                        static_cast<int>(cells.size()), CurrentBeltRoom());
    rect->GetNode()->LocalScale({s, s, 1});
  }
}

// Gives the factor that fits a picture to its cells on the belt without exceeding the room there.
// Limits of 150 by 100 and a picture of 200 by 100 give min(0.75, 1) = 0.75. A picture or shape
// without a size keeps scale 1.
float StageUI::BeltScale(engine::Vec2 picture, int columns, int rows, const BeltRoom& room) {
  if (!(picture.x > 0) || !(picture.y > 0) || columns <= 0 || rows <= 0) return 1;
  float width = kBeltCell * static_cast<float>(columns);
  // Neighbours' centres are `spacing` apart, so a picture this wide still leaves kBeltGap to one
  // of the same width. A spacing of 0 means unknown and sets no limit.
  if (room.spacing > 0) width = std::min(width, room.spacing - kBeltGap);
  // An icon is centred on the belt's end, so half its width must fit between that point and the
  // canvas edge.
  if (room.ends > 0) width = std::min(width, 2 * room.ends);
  const float height = std::min(kBeltCell * static_cast<float>(rows), kBeltRoom);
  // A picture's cells are square: the tighter of the two bounds holds for both.
  return std::max(0.1f, std::min(width / picture.x, height / picture.y));
}

// Measures the room for one icon. On a canvas 1080 wide with ends at 120 and 980, `ends` is
// min(120, 100) = 100. With loadSpana 2 and moveTime 10, `spacing` is 860 * 2 / 10 = 172. Without
// a running game's times, spacing keeps its default.
StageUI::BeltRoom StageUI::CurrentBeltRoom() const {
  BeltRoom room;
  const float canvasWidth = engine::CurrentCanvasFit().size.x;
  room.ends = std::min(startPos.x, canvasWidth - endPos.x);
  if (auto* game = GameCtl::Instance(); game && game->moveTime > 0 && game->loadSpana > 0)
    // A parcel is spawned every loadSpana seconds at the earliest, and all ride at
    // the same speed: that far apart they stay.
    room.spacing = std::abs(endPos.x - startPos.x) * game->loadSpana / game->moveTime;
  return room;
}

// The ordinary ride: the whole belt from start to end, with the icon destroyed on arrival.
void StageUI::CreateBlock(const ParveloBlock& parcel, float seconds, MoveEnd moveEnd) {
  CreateBlock(parcel, startPos, endPos, seconds, true, std::move(moveEnd));
}

// Lists the icons still riding, in the order they were put on the belt, with the time each has
// ridden. Destroyed icons and finished rides are left out.
std::vector<StageHud::BeltIcon> StageUI::BeltIcons() const {
  std::vector<BeltIcon> icons;
  for (auto& weak : uiItems)
    if (auto* icon = weak.Get(); icon && icon->moveTween.IsActive())
      icons.push_back({icon->id, icon->moveTween.Elapsed()});
  return icons;
}

// Rebuilds a parcel's ride partway: it is created as a full ride from the belt's start and then
// moved on to the time already ridden.
void StageUI::PutBackBlock(const ParveloBlock& parcel, float seconds, double ridden, bool hidden,
                           MoveEnd moveEnd) {
  CreateBlock(parcel, seconds, std::move(moveEnd));
  ParveloBlockUI* icon = GetBlockItem(parcel.id);
  // No icon means CreateBlock failed and has already called moveEnd.
  if (!icon) return;
  icon->moveTween.StartAt(ridden);
  // Only the picture is hidden; the tween goes on, so the ride still ends and moveEnd still comes.
  if (hidden) icon->HideUI<engine::Image>(icon->img_CurrentBlockIcon);
}

// Takes the place of StartStage for a stage that is picked up again: the figures come from the
// game's present state instead of starting values, and no stage tip is shown.
void StageUI::ShowResumed() {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return;
  HideLoading();
  // AddBlock counts on from the HUD's own number, so it must first take over the game's.
  usedBlockNum = game->usedBlockNum;
  SetText(txt_PassCondition, Ratio(usedBlockNum, game->currentStageData->minNum));
  SetText(txt_SurplusBlocks, std::to_string(game->currentStageData->totalNum - game->loadedBlock));
  shownHp_ = game->currentHp;  // the hearts lost before are gone already: none breaks now
  ChangeHP();
  ChangeCarNum();
  SetForbidden();
  if (auto* anim = carAnimator.Get()) {
    if (auto* follow = CarAnimFollow::Instance()) follow->FitTo(game->CurrentCar());
    anim->GetNode()->SetActive(true);
  }
  // Opened paused: the player who comes back looks before the belt runs on.
  game->PauseGame();
  // OpenResumed only shows the window, so the game has to be paused separately, before this.
  if (auto* pause = pauseWindow.Get()) pause->OpenResumed();
}

// Adds one to the HUD's own count and shows it against the stage's target, such as "7/10".
void StageUI::AddBlock() {
  usedBlockNum += 1;
  auto* game = GameCtl::Instance();
  std::int32_t target = game && game->currentStageData ? game->currentStageData->minNum : 0;
  SetText(txt_PassCondition, Ratio(usedBlockNum, target));
}

// Returns the first live icon with this id, or null when the parcel has none on the belt. Entries
// whose icon is gone are skipped.
ParveloBlockUI* StageUI::GetBlockItem(std::int32_t blockID) const {
  for (auto& weak : uiItems)
    if (auto* icon = weak.Get(); icon && icon->id == blockID) return icon;
  return nullptr;
}

void StageUI::RemoveBlockItem(std::int32_t blockID) {
  auto it = std::find_if(uiItems.begin(), uiItems.end(), [&](auto& weak) {
    auto* icon = weak.Get();
    return icon && icon->id == blockID;
  });
  if (it == uiItems.end()) return;
  // Read before the erase, which removes the entry `it` points to.
  ParveloBlockUI* icon = it->Get();
  uiItems.erase(it);
  // The tween is stopped first, so it is not left moving a node that is being destroyed.
  icon->moveTween.Kill();
  icon->GetNode()->Destroy();
}

void StageUI::SelBlock(std::int32_t blockID) {
  if (auto* icon = GetBlockItem(blockID)) icon->SelectBlock();
}

void StageUI::UnSelBlock(std::int32_t blockID) {
  if (auto* icon = GetBlockItem(blockID)) icon->UnSelectBlock();
}

// Brings the three hearts in line with the game and plays a break for each one lost since the last
// call. Going from 3 to 1 breaks hearts 2 and 3; a call with no change breaks none.
void StageUI::ChangeHP() {
  auto* game = GameCtl::Instance();
  std::int32_t hp = game ? game->currentHp : 0;
  for (std::int32_t i = 1; i <= 3; ++i) {
    std::string name = "img_iconHP" + std::to_string(i);
    // A heart that was shown and is lost now breaks over its empty slot.
    if (i > hp && i <= shownHp_)
      if (auto* heart = GetSavedComponent<engine::Image>(name)) {
        engine::Node* slot = heart->GetNode()->Parent();
        // When several hearts go at once, only the highest one passes the HUD's node and the
        // slot's parent to Play: from 3 to 1, that is heart 3.
        bool first = i == std::min<std::int32_t>(shownHp_, 3);
        HeartBreak::Play(slot, first ? GetNode() : nullptr,
                         first && slot ? slot->Parent() : nullptr);
      }
    if (i > hp)
      HideUI<engine::Image>(name);
    else
      ShowUI<engine::Image>(name);
  }
  // Updated only after the loop, which compares against the old number.
  shownHp_ = hp;
  SetText(txt_Hp, std::to_string(hp));
}

// Called after a language switch. Only texts that contain words are written again; the plain
// numbers read the same in both languages.
void StageUI::RefreshTexts() {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return;
  SetText(txt_StageName, StringTools::Instance().Row("stage", game->currentStageData->id,
                                                     game->currentStageData->name));
  SetForbidden();
  ChangeCarNum();
}

void StageUI::ChangeCarNum() {
  auto* game = GameCtl::Instance();
  if (!game) return;
  auto n = static_cast<std::int32_t>(game->currentStageBoards.size());
  // Counted up, "1 of 2" on the first car: the player reads which car this is.
  std::int32_t car = std::min(game->currentBoardIndex + 1, n);
  SetText(txt_CarNum, StringTools::Instance().Format(text_key::kHudCar,
                                                     {std::to_string(car), std::to_string(n)}));
}

// Goes from the stage's forbiddenID to a shape, and from that shape's blockType to the rule that
// holds the text and the icon. A miss at either step counts as a stage without forbidden goods.
void StageUI::SetForbidden() {
  auto* game = GameCtl::Instance();
  if (!game || !game->currentStageData) return;
  const auto* shape =
      BaseBlockDataTools::Instance().GetBaseBlockDataItem(game->currentStageData->forbiddenID);
  const auto* forbidden =
      shape ? ForbiddenTools::Instance().GetForbiddenItem(shape->blockType) : nullptr;
  if (!forbidden) {
    // A stage without forbidden goods shows no icon.
    HideUI<engine::Image>(img_Forbidden);
    return;
  }
  ShowUI<engine::Image>(img_Forbidden);
  SetText(txt_Rule, StringTools::Instance().Row("forbidden", forbidden->id, forbidden->msg));
  ChangeImageSprite(img_Forbidden,
                    SpriteTools::Instance().GetSpriteByGameItemID(forbidden->iconPath));
}

// Removes every icon from the belt, including those ShowReportWindow stopped but left in place.
void StageUI::ClearStage() {
  for (auto& weak : uiItems)
    if (auto* icon = weak.Get()) {
      icon->moveTween.Kill();
      icon->GetNode()->Destroy();
    }
  uiItems.clear();
}

void StageUI::ShowLoading() {
  if (auto* loading = loadingObj.Get()) loading->SetActive(true);
}

void StageUI::HideLoading() {
  if (auto* loading = loadingObj.Get()) loading->SetActive(false);
}

// Starts the send; the car index does not change here but in Event_CarLeaveFinished, when that
// event arrives.
void StageUI::ChangeNext() {
  if (auto* anim = carAnimator.Get()) anim->SetTrigger("click");
  if (auto* game = GameCtl::Instance()) game->resume.Changed();
}

// Gives the middle of the parcel's icon in screen coordinates, or nothing when it has no icon.
// Corners 0 and 2 lie opposite each other, so (100, 50) and (180, 130) give (140, 90) on the
// canvas before the conversion.
std::optional<engine::Vec2> StageUI::IconScreenPoint(std::int32_t blockID) const {
  ParveloBlockUI* icon = GetBlockItem(blockID);
  auto* rect = icon ? icon->GetNode()->GetComponent<engine::RectTransform>() : nullptr;
  if (!rect) return std::nullopt;
  auto corners = rect->WorldCorners();
  return engine::CanvasToScreen((corners[0] + corners[2]) * 0.5f);
}

// Sends the car, but asks first when it is the last one, the puzzle is still being played and the
// target is not reached. With two cars and 7 of 10 placed, the first goes at once and the second
// brings up the question.
void StageUI::SendCarPressed() {
  if (heldForGuide_) return;
  auto* game = GameCtl::Instance();
  const bool last =
      game && game->currentStageData &&
      game->currentBoardIndex + 1 >= static_cast<std::int32_t>(game->currentStageBoards.size());
  // `last` is false without a game or a stage, so testing it first keeps the other two tests from
  // using a null pointer.
  if (!last || game->currentStep != ParveloGameStpe::Puzzle ||
      game->usedBlockNum >= game->currentStageData->minNum) {
    ChangeNext();
    return;
  }
  if (!confirm_) {
    engine::Weak<StageUI> self(this);
    confirm_ = MakeQuestion(kConfirmWindowPath, {{"btn_Send",
                                                  [self] {
                                                    if (auto* hud = self.Get()) hud->ChangeNext();
                                                  }},
                                                 {"btn_Keep", [] {}}});
    // Without the question's template the car is sent straight away, so the player is not stuck.
    if (!confirm_) {
      ChangeNext();
      return;
    }
  }
  ShowQuestion(confirm_.Get());
}

// Shows the leave question and keeps `leave` until a button answers. False means that no window
// could be made and nothing was kept, so the caller has to act itself.
bool StageUI::AskBeforeLeaving(std::function<void()> leave) {
  if (!leaveAsk_) {
    engine::Weak<StageUI> self(this);
    leaveAsk_ = MakeQuestion(kLeaveWindowPath, {{"btn_Leave",
                                                 [self] {
                                                   auto* hud = self.Get();
                                                   if (!hud || !hud->leave_) return;
                                                   // Taken out of the member before the call, so the
                                                   // action runs once and may itself set a new leave_
                                                   // without overwriting the function being run.
                                                   auto leave = std::move(hud->leave_);
                                                   hud->leave_ = nullptr;
                                                   leave();
                                                 }},
                                                {"btn_Stay", [self] {
                                                   if (auto* hud = self.Get())
                                                     hud->leave_ = nullptr;
                                                 }}});
    if (!leaveAsk_) return false;
  }
  // The buttons are bound once, when the window is made, so the action for this asking goes
  // through the member; a later asking replaces it.
  leave_ = std::move(leave);
  ShowQuestion(leaveAsk_.Get());
  return true;
}

// Builds a hidden question window and binds its named buttons. Returns null when the template is
// missing; a missing button is logged and the others still work.
engine::Node* StageUI::MakeQuestion(
    std::string_view path, std::vector<std::pair<const char*, std::function<void()>>> buttons) {
  engine::Node* parent = Descendant(GetNode(), "PauseWindowContainer");
  if (!parent) parent = GetNode();
  engine::Node* window = ResourceLoadTools::Instance().Load<engine::Node>(path, parent);
  if (!window) {
    engine::log::Error("StageUI: no template \"" + std::string(path) + "\"");
    return nullptr;
  }
  TransFormExtension::SetParentAndZero(window, parent);
  window->SetActive(false);
  engine::Weak<engine::Node> asked(window);
  for (auto& [name, then] : buttons) {
    engine::Node* node = window->FindDeep(name);
    if (auto* button = node ? node->GetComponent<engine::Button>() : nullptr)
      button->OnClick().AddListener([asked, then = std::move(then)] {
        net::quillfen::AudioMgr::Instance().PlaySE("SE_UI_Button");
        if (auto* shown = asked.Get()) shown->SetActive(false);
        // Undoes the pause made by ShowQuestion. It comes before the button's own action, so that
        // action finds game time running again.
        if (auto* game = GameCtl::Instance()) game->ContinueGame();
        then();
      });
    else
      engine::log::Error("StageUI: \"" + std::string(path) + "\" has no button \"" + name + "\"");
  }
  return window;
}

// Each showing pauses the game, and the button handlers made in MakeQuestion let it go on.
// `window` must not be null.
void StageUI::ShowQuestion(engine::Node* window) {
  net::quillfen::AudioMgr::Instance().PlaySE("SE_UI_Button");
  window->SetActive(true);
  window->SetAsLastSibling();
  if (auto* game = GameCtl::Instance()) game->PauseGame();
}

void StageUI::ShowCarInAnimation() {
  engine::log::Info("下一个");
  auto* anim = carAnimator.Get();
  if (!anim) return;
  if (auto* follow = CarAnimFollow::Instance())
    if (auto* game = GameCtl::Instance()) follow->FitTo(game->CurrentCar());
  // The node may still be on from the car before; switching it off first makes switching it on a
  // real change, so the animation plays again.
  anim->GetNode()->SetActive(false);
  anim->GetNode()->SetActive(true);
}

void StageUI::Event_CarLeaveFinished() {
  auto* game = GameCtl::Instance();
  // Once the stage has its result, a car that finishes driving off changes nothing:
  // a win shows its report on this event, and a loss has shown its own already.
  if (!game || game->currentStep == ParveloGameStpe::Win ||
      game->currentStep == ParveloGameStpe::Lose)
    return;
  // Moves the game to its next car and tells whether there is one. ChangeCarNum reads the index
  // this changes, so it has to follow.
  haveNext = game->ChangeNext();
  ChangeCarNum();
  if (haveNext)
    ShowCarInAnimation();
  else if (auto* anim = carAnimator.Get())
    anim->GetNode()->SetActive(false);
}

void StageUI::PauseGame() {
  net::quillfen::AudioMgr::Instance().PlaySE("SE_UI_Button");
  if (auto* game = GameCtl::Instance()) game->PauseGame();
  // Activates the node directly and leaves the title alone; OpenResumed is the way in that changes
  // it.
  if (auto* pause = pauseWindow.Get()) pause->GetNode()->SetActive(true);
}

void StageUI::ShowReportWindow(ReportType type) {
  // The stage is over: the belt stops behind the report, its icons where they are.
  for (auto& item : uiItems)
    if (auto* icon = item.Get()) icon->moveTween.Kill();
  // Does nothing when StartLoadStage or PrepareStage has already made the window.
  InitReport();
  if (auto* report = reportWindow.Get()) report->ShowReport(type);
}

// The window is only switched off and is used again for the next report.
void StageUI::HideReportWinow() {
  if (auto* report = reportWindow.Get()) report->GetNode()->SetActive(false);
}
