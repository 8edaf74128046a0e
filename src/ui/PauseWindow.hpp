// The pause window over the stage HUD: continue, restart or quit the stage. Game time
// stands still while it is open; each of its buttons lets it run again first.
#pragma once

#include <string>

#include "framework/UIBase.hpp"

class PauseWindow : public net::quillfen::UIBase {
 public:
  std::string btn_QuitStage = "btn_QuitStage";
  std::string btn_Settings = "btn_Settings";
  std::string btn_RestartStage = "btn_RestartStage";
  std::string btn_ContinueStage = "btn_ContinueStage";

  // The window, or null.
  static PauseWindow* Instance() { return instance.Get(); }

 protected:
  void OnWake() override;
  void OnDestroy() override;

 private:
  void Continue();
  void RestartStage();
  void QuiteStage();

  static inline engine::Weak<PauseWindow> instance;
};
