// The ways out of the report window, each a component on one of its buttons: back to
// the main menu, restart the stage, or on to the next stage's window.
#pragma once

#include "engine/Component.hpp"

// Binds the click of the button on its own node when it wakes.
class ReportButtonBase : public engine::Component {
 protected:
  void OnWake() override;
  virtual void Pressed() = 0;
};

class UIGoHome : public ReportButtonBase {
 private:
  void Pressed() override { GoHome(); }
  void GoHome();
};

class UIRestart : public ReportButtonBase {
 private:
  void Pressed() override { Restart(); }
  void Restart();
};

class UIGoNext : public ReportButtonBase {
 private:
  void Pressed() override { Next(); }
  void Next();
};
