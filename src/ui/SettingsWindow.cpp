/*
 * Keeps one reusable settings window and writes each change straight to AudioSettings. Open finds
 * or loads the window, puts it in front and calls ShowPanel, which brings the switches up to date
 * before the panel appears. Callbacks bound at wake store a changed switch and then play the
 * click, while closing only hides the panel. A language switch also goes to StringTools, after
 * which the menu and the HUD rewrite their own texts.
 */
#include "ui/SettingsWindow.hpp"

#include "data/StringTools.hpp"
#include "engine/ComponentRegistry.hpp"
#include "engine/Log.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Widgets.hpp"
#include "framework/AudioMgr.hpp"
#include "framework/AudioSettings.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "stage/GameCtl.hpp"
#include "ui/MainUI.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

using net::quillfen::AudioMgr;
using net::quillfen::AudioSettings;

void RegisterSettingsComponents() {
  engine::ComponentRegistry::Global().Register<SettingsWindow>("SettingsWindow");
}

SettingsWindow* SettingsWindow::Open(engine::Node* parent) {
  if (!parent)
    if (auto* ui = ParveloUICtl::Instance()) parent = ui->TipsContainer.Get();
  // The reference is weak: a window destroyed since the last opening reads as null here and is
  // loaded again.
  SettingsWindow* window = current.Get();
  if (!window) {
    engine::Node* node =
        net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(kPrefabPath, parent);
    window = node ? node->GetComponent<SettingsWindow>() : nullptr;
    if (!window) {
      engine::log::Error("SettingsWindow: the template \"" + std::string(kPrefabPath) +
                         "\" is missing or has no SettingsWindow");
      // Without this the loaded node would stay under the parent with nothing referring to it.
      if (node) node->Destroy();
      return nullptr;
    }
    current = window;
  }
  engine::Node* node = window->GetNode();
  // A reused window may still sit under the parent of an earlier opening.
  if (parent && node->Parent() != parent) node->SetParent(parent);
  node->LocalScale({1, 1, 1});
  node->LocalPosition({0, 0, 0});
  if (auto* rect = node->GetComponent<engine::RectTransform>()) {
    // With both offsets at zero the rectangle ends exactly at its anchors, whatever the size of
    // the new parent.
    rect->OffsetMin({0, 0});
    rect->OffsetMax({0, 0});
  }
  node->SetAsLastSibling();
  window->ShowPanel();
  return window;
}

void SettingsWindow::OnWake() {
  UIBase::OnWake();
  ShowSettings();
  AddOnToggleValueChange(tog_Music, [](bool on) {
    AudioSettings::Instance().MusicOn(on);
    AudioMgr::Instance().PlaySE("SE_UI_Button");
  });
  AddOnToggleValueChange(tog_Sound, [](bool on) {
    AudioSettings::Instance().SoundOn(on);
    AudioMgr::Instance().PlaySE("SE_UI_Button");  // heard only when the effects are on now
  });
  AddOnToggleValueChange(tog_Vibration, [](bool on) {
    AudioSettings::Instance().VibrationOn(on);
    AudioMgr::Instance().PlaySE("SE_UI_Button");
    AudioSettings::Instance().Vibrate(GameCtl::kSnapVibrationMs);  // felt only when on now
  });
  auto close = [this] {
    AudioMgr::Instance().PlaySE("SE_UI_Button");
    HidePanel();
  };
  AddClickListener(btn_Language, [] {
    AudioMgr::Instance().PlaySE("SE_UI_Button");
    SwitchLanguage();
  });
  AddClickListener(btn_Close, close);
  AddClickListener(btn_OK, close);
}

void SettingsWindow::SwitchLanguage() {
  auto& strings = StringTools::Instance();
  // "zh" turns into "en", and anything else turns into "zh".
  std::string next = strings.Language() == "zh" ? "en" : "zh";
  AudioSettings::Instance().Language(next);
  // Must come before the refreshes below, which read their texts from StringTools.
  strings.SetLanguage(next);
  // Labels of templates follow by themselves; the texts the code wrote are written again.
  if (auto* menu = MainUI::Instance()) menu->RefreshTexts();
  if (auto* hud = StageUI::Instance()) hud->RefreshTexts();
}

void SettingsWindow::ShowSettings() {
  // Without notifying: showing the settings must not save them or click.
  const AudioSettings& settings = AudioSettings::Instance();
  if (auto* music = GetSavedComponent<engine::Toggle>(tog_Music))
    music->SetIsOnWithoutNotify(settings.MusicOn());
  if (auto* sound = GetSavedComponent<engine::Toggle>(tog_Sound))
    sound->SetIsOnWithoutNotify(settings.SoundOn());
  if (auto* vibration = GetSavedComponent<engine::Toggle>(tog_Vibration))
    vibration->SetIsOnWithoutNotify(settings.VibrationOn());
}

void SettingsWindow::ShowPanel() {
  if (HasWoken()) ShowSettings();  // the first wake shows them itself
  UIBase::ShowPanel();
}
