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
  // Opens the window over a stage resumed after the game was closed: its title welcomes
  // the player back (the next opening says Paused again).
  void OpenResumed();

 protected:
  void OnWake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Continue();
  void RestartStage();
  void QuiteStage();
  void Title(const char* key);

  static inline engine::Weak<PauseWindow> instance;
};
