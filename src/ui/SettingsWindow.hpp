// The settings window: switches for the music, the effects and vibration, and
// the language (English or Chinese, a tap switches), remembered in the data
// directory (AudioSettings). The main menu and the pause window open it:
//
//   SettingsWindow::Open();  // over everything, in the UI controller's TipsContainer
//
// The window is made on first use and shown and hidden afterwards. It does
// not depend on game time, so it works while the game is paused.
#pragma once

#include <string>
#include <string_view>

#include "engine/Node.hpp"
#include "engine/Object.hpp"
#include "framework/UIBase.hpp"

class SettingsWindow : public net::quillfen::UIBase {
 public:
  static constexpr std::string_view kPrefabPath = "Prefab/UI/SettingsWindow";

  // Child names.
  std::string tog_Music = "tog_Music";
  std::string tog_Sound = "tog_Sound";
  std::string tog_Vibration = "tog_Vibration";
  std::string btn_Close = "btn_Close";
  std::string btn_OK = "btn_OK";
  std::string btn_Language = "btn_Language";

  // Switches the texts to the other language, saves it and writes again the
  // texts the screens below have written.
  static void SwitchLanguage();

  // Shows the window in front of its siblings under `parent`, or under the UI
  // controller's TipsContainer when no parent is given (at the top of the
  // scene when there is neither). Null, and an error in the log, when the
  // template is missing.
  static SettingsWindow* Open(engine::Node* parent = nullptr);
  // The window Open made, while it exists.
  static SettingsWindow* Current() { return current.Get(); }

  // The switches show the settings as they are now, then the window opens.
  // (Closing is HidePanel: the switches have saved already.)
  void ShowPanel() override;

 protected:
  void OnWake() override;

 private:
  void ShowSettings();
  static inline engine::Weak<SettingsWindow> current;
};

// Lets templates name the window's component ("SettingsWindow").
void RegisterSettingsComponents();
