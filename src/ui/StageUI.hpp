// The stage HUD: the conveyor with its icons, the stage name, delivery
// progress, parcels to come, hearts, car count and forbidden-goods icon, the
// car animation, and the pause, loading and report windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Animator.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "framework/UIBase.hpp"
#include "progress/ReportWindow.hpp"
#include "stage/ParveloBlock.hpp"
#include "stage/StageHud.hpp"
#include "ui/ParveloBlockUI.hpp"
#include "ui/PauseWindow.hpp"

class StageUI : public net::quillfen::UIBase, public StageHud {
 public:
  static constexpr std::string_view kConfirmWindowPath = "Prefab/UI/Stage/ConfirmWindow";
  static constexpr std::string_view kLeaveWindowPath = "Prefab/UI/Stage/LeaveWindow";
  using StageHud::MoveEnd;

  std::vector<engine::Weak<ParveloBlockUI>> uiItems;  // creation order
  engine::Vec3 startPos;
  engine::Vec3 endPos;
  engine::Vec3 midPos;
  std::string con_BlockStartPos = "con_BlockStartPos";
  std::string con_BlockEndPos = "con_BlockEndPos";
  std::string con_BlockMidPos = "con_BlockMidPos";
  std::string con_BlockContainer = "con_BlockContainer";
  std::string txt_StageName = "txt_StageName";
  std::string txt_PassCondition = "txt_PassCondition";
  std::string txt_SurplusBlocks = "txt_SurplusBlocks";
  std::string txt_Hp = "txt_Hp";
  std::string btn_Pause = "btn_Pause";
  std::string btn_ChangeNext = "btn_ChangeNext";
  // The hint button, with the free hints left or, once they are spent, a video sign.
  std::string btn_Hint = "btn_Hint";
  std::string txt_HintCount = "txt_HintCount";
  std::string img_HintVideo = "img_HintVideo";
  std::string txt_CarNum = "txt_CarNum";
  std::string img_Forbidden = "img_Forbidden";
  std::string txt_Rule = "txt_Rule";  // the stage's rule, next to the forbidden-goods icon
  std::int32_t usedBlockNum = 0;
  engine::Weak<PauseWindow> pauseWindow;
  engine::Weak<engine::Node> blockCon;
  engine::Weak<engine::Animator> carAnimator;
  engine::Weak<engine::Node> loadingObj;
  bool haveNext = false;
  engine::Weak<engine::Node> ReportWindowContainer;
  engine::Weak<ReportWindow> reportWindow;

  static StageUI* Instance() { return instance.Get(); }

  // How a parcel is drawn on the belt. Its cells grow up to kBeltCell canvas pixels,
  // so that the good printed on a small parcel reads on a phone, but a parcel is
  // never wider than the room one spawn interval leaves on the belt (less kBeltGap:
  // neighbours never touch), nor than the screen leaves at the belt's ends (it is
  // whole on the screen all the way), nor taller than kBeltRoom.
  static constexpr float kBeltCell = 112;
  static constexpr float kBeltGap = 16;
  static constexpr float kBeltRoom = 328;
  struct BeltRoom {
    float spacing = 0;  // canvas pixels between neighbours; 0 when unbounded
    float ends = 0;     // the less of the room left of the start and right of the end
  };
  // The scale over the picture's own size (w x h canvas pixels) for a parcel of
  // `columns` x `rows` cells.
  static float BeltScale(engine::Vec2 picture, int columns, int rows, const BeltRoom& room);
  // The room on this stage's belt, on this screen.
  BeltRoom CurrentBeltRoom() const;

  // Reads the belt's start, middle and end points from their containers again
  // (after the belt has moved for the screen).
  void FindBeltEnds();
  void StartLoadStage() override;
  void StartStage() override;
  void PrepareStage() override;
  // Shows the stage's one-line tip, when the string table has one for it.
  void ShowStageTip();
  void CreateBlock(const ParveloBlock& parcel, engine::Vec3 from, engine::Vec3 to, float seconds,
                   bool isDestroyEnd, MoveEnd moveEnd);
  void CreateBlock(const ParveloBlock& parcel, float seconds, MoveEnd moveEnd) override;
  std::vector<BeltIcon> BeltIcons() const override;
  void PutBackBlock(const ParveloBlock& parcel, float seconds, double ridden, bool hidden,
                    MoveEnd moveEnd) override;
  void ShowResumed() override;
  void AddBlock() override;
  ParveloBlockUI* GetBlockItem(std::int32_t blockID) const;
  void RemoveBlockItem(std::int32_t blockID);
  void SelBlock(std::int32_t blockID);
  void UnSelBlock(std::int32_t blockID) override;
  void ChangeHP() override;
  void ChangeCarNum();
  // The SEND CAR button: sends the car, but asks first when it is the last
  // car and the target is not met (sending it loses the stage).
  void SendCarPressed();
  // The question before the last car goes, while it is shown (game time stands still).
  engine::Node* ConfirmWindow() const { return confirm_.Get(); }
  // Asks before the stage is left (the daily delivery, played once a day): Leave runs
  // `leave`, Keep playing lets the stage go on. Game time stands still while it asks.
  // False (nothing asked) when the question's template is missing.
  bool AskBeforeLeaving(std::function<void()> leave);
  // That question, while it is shown.
  engine::Node* LeaveWindow() const { return leaveAsk_.Get(); }
  // While a tutorial leads the player, the hint bulb and SEND CAR take no taps and are
  // drawn dimmed; `held` false gives them back.
  void HoldForGuide(bool held);
  bool HeldForGuide() const { return heldForGuide_; }
  static constexpr float kHeldAlpha = 0.4f;
  // Writes again the texts the HUD wrote (after a change of language).
  void RefreshTexts();
  void ClearStage() override;
  void ShowLoading();
  void HideLoading();
  void ChangeNext() override;
  void ShowCarInAnimation();
  void ShowReportWindow(ReportType type) override;
  engine::Animator* CarAnimator() const override { return carAnimator.Get(); }
  std::optional<engine::Vec2> IconScreenPoint(std::int32_t blockID) const override;
  void HideReportWinow();

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Weak<engine::Node> confirm_;
  engine::Weak<engine::Node> leaveAsk_;
  std::function<void()> leave_;  // what Leave does
  // A question over the HUD from the template at `path`, each named button closing it
  // (game time runs again) before it does its part; null (logged) without the template.
  engine::Node* MakeQuestion(std::string_view path,
                             std::vector<std::pair<const char*, std::function<void()>>> buttons);
  void ShowQuestion(engine::Node* window);
  void InitUI();
  void SetForbidden();
  void PauseGame();
  void Event_CarLeaveFinished();
  void InitReport();
  // Gives a belt icon the good's picture, scaled to the room the belt has for its shape.
  void ShowOnIcon(ParveloBlockUI& icon, const BaseBlockDataItem& shape, std::int32_t picture);
  void AskHint();
  void ShowHintCount();

  std::int32_t shownHp_ = 0;  // the hearts the HUD shows now
  bool reportMade_ = false;   // InitReport has run
  bool heldForGuide_ = false;

  static inline engine::Weak<StageUI> instance;
};
