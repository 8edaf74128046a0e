// The top of the user interface: switches between the main menu and the stage
// HUD, opens the stage window and the advertisement window, shows the control
// mask that holds the player's input, creates tips, and holds the containers
// that tutorials, tips and flying effects are put in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdsScreens.hpp"
#include "ads/AdsWindow.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "stage/StageHud.hpp"
#include "ui/DailyWindow.hpp"
#include "ui/MainUI.hpp"
#include "ui/ParveloTips.hpp"
#include "ui/StageUI.hpp"
#include "ui/StageWindow.hpp"
#include "ui/WindowScreens.hpp"

class ParveloUICtl : public engine::Component,
                     public StageScreens,
                     public TipScreen,
                     public WindowScreens {
 public:
  engine::Weak<engine::Node> controlMask;
  engine::Weak<engine::Node> EffectContainer;
  engine::Weak<engine::Node> TipsContainer;
  engine::Weak<engine::Node> GuideContainer;
  engine::Weak<MainUI> mainUI;
  engine::Weak<StageUI> stageUI;
  engine::Weak<StageWindow> stageWindow;
  engine::Weak<DailyWindow> dailyWindow;
  engine::Weak<AdsWindow> adsWindow;

  static ParveloUICtl* Instance() { return instance.Get(); }

  void ShowMainUI() override;
  void ShowStageUI() override;
  // Counts the switches between the main menu and the stage HUD.
  std::uint32_t ScreenChanges() const { return screenChanges_; }
  // Runs `show` after `seconds` on the task timer, unless the screen shown now has
  // been left by then: a window or tip a screen schedules is dropped with it.
  void ShowLater(float seconds, std::function<void()> show) override;
  void ShowTip(const std::string& msg) override { ShowTips(msg); }
  ParveloTips* ShowTips(const std::string& mgs);
  ParveloTips* ShowTips(const std::string& msg, std::shared_ptr<engine::Sprite> sp);
  ParveloTips* ShowTips(const std::string& msg, std::int32_t spID);
  void ShowControlMask() override;
  void HideControlMask() override;
  bool IsControlMaskShown() const;
  void ShowUISpriteEffect(std::shared_ptr<engine::Sprite> sprite, engine::Vec3 startPos,
                          engine::Vec3 endPod, float time, std::function<void()> finished);
  void ShowStageWindow(std::int32_t stageID);
  // The daily delivery's window with today's stage; false when today is not offered.
  bool ShowDailyWindow();
  void ShowAdsWindow(std::function<void()> getSuccess) override;

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  // Tells the player once when saving starts to fail (a full or read-only disk).
  void OnUpdate() override;

 private:
  void InitUI();
  ParveloTips* CreateTips();

  std::uint32_t screenChanges_ = 0;

  static inline engine::Weak<ParveloUICtl> instance;
};
