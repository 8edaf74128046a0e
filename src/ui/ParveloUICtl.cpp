/*
 * Switches between the menu and the stage HUD, and puts up the tips, windows, control mask and
 * flying sprites that go with them. The windows are made once on waking and kept inactive until
 * asked for, while each tip is a new instance of its template. A real switch of screen raises a
 * counter; ShowLater and the menu's delayed work compare it to tell whether the screen is still
 * the one they were asked on.
 */
#include "ui/ParveloUICtl.hpp"

#include "data/Constances.hpp"
#include "data/SpriteTools.hpp"
#include "data/StringTools.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Tween.hpp"
#include "engine/Widgets.hpp"
#include "framework/IOTools.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "framework/TimerTools.hpp"
#include "ui/TransFormExtension.hpp"

using net::quillfen::ResourceLoadTools;

void ParveloUICtl::Fields(engine::FieldVisitor& v) {
  v("controlMask", controlMask);
  v("EffectContainer", EffectContainer);
  v("TipsContainer", TipsContainer);
  v("GuideContainer", GuideContainer);
  v("mainUI", mainUI);
  v("stageUI", stageUI);
}

void ParveloUICtl::OnWake() {
  // Set, with the three screen interfaces declared, before InitUI, so code that runs while the
  // windows are made can already reach this object.
  instance = this;
  StageScreens::Declare(this, this);
  TipScreen::Declare(this, this);
  WindowScreens::Declare(this, this);
  InitUI();
}

void ParveloUICtl::OnUpdate() {
  // The failed saves are tried again with the next change; the tip comes again only
  // after a save has worked and a later one failed.
  if (net::quillfen::IOTools::Instance().TakeFailureNotice())
    ShowTips(StringTools::Instance().Text(text_key::kCannotSave));
}

namespace {

// An inactive instance of a window template under the named container; null
// (and logged) when the template or the container is missing.
engine::Node* CreateWindow(engine::Node* root, std::string_view path, std::string_view container) {
  // Looked up before loading, so a missing container leaves no window without a parent.
  engine::Node* parent = TransFormExtension::FindDescendent(root, container);
  if (!parent) {
    engine::log::Error("ParveloUICtl: no \"" + std::string(container) + "\" below " + root->Name());
    return nullptr;
  }
  engine::Node* window = ResourceLoadTools::Instance().Load<engine::Node>(path, parent);
  if (!window) {
    engine::log::Error("ParveloUICtl: no template \"" + std::string(path) + "\"");
    return nullptr;
  }
  window->SetActive(false);
  return window;
}

}  // namespace

void ParveloUICtl::InitUI() {
  if (auto* mask = controlMask.Get()) mask->SetActive(false);
  // Each window is made on its own: when one fails its pointer stays null, the others still come,
  // and the matching Show method logs the gap when called.
  if (engine::Node* window =
          CreateWindow(GetNode(), Constances::StageWindowPrefabPath, "StageWindowContainer"))
    stageWindow = window->GetComponent<StageWindow>();
  if (engine::Node* window =
          CreateWindow(GetNode(), Constances::DailyWindowPrefabPath, "StageWindowContainer"))
    dailyWindow = window->GetComponent<DailyWindow>();
  if (engine::Node* window =
          CreateWindow(GetNode(), Constances::AdsWindowPrefabPath, "AdsWindowContainer"))
    adsWindow = window->GetComponent<AdsWindow>();
}

void ParveloUICtl::ShowMainUI() {
  auto* menu = mainUI.Get();
  auto* hud = stageUI.Get();
  // Counts only a call that changes something, so a second call in a row leaves the number alone.
  // The test has to stand before the SetActive calls, after which both states would already match.
  if ((menu && !menu->GetNode()->ActiveSelf()) || (hud && hud->GetNode()->ActiveSelf()))
    ++screenChanges_;
  if (menu) menu->GetNode()->SetActive(true);
  if (hud) hud->GetNode()->SetActive(false);
}

void ParveloUICtl::ShowStageUI() {
  auto* menu = mainUI.Get();
  auto* hud = stageUI.Get();
  if ((menu && menu->GetNode()->ActiveSelf()) || (hud && !hud->GetNode()->ActiveSelf()))
    ++screenChanges_;
  if (menu) menu->GetNode()->SetActive(false);
  if (hud) hud->GetNode()->SetActive(true);
}

void ParveloUICtl::ShowLater(float seconds, std::function<void()> show) {
  engine::Weak<ParveloUICtl> self(this);
  // The number at the time of asking. If it is 4 now and 6 when the timer fires, the player has
  // left and come back, and `show` is dropped just as if they had stayed away.
  const std::uint32_t screen = screenChanges_;
  net::quillfen::TimerTools::Instance().AddTimeTask(
      [self, screen, show = std::move(show)] {
        auto* ui = self.Get();
        if (!ui || ui->screenChanges_ != screen || !show) return;
        show();
      },
      seconds, net::quillfen::TimeUnit::Second, 1);
}

ParveloTips* ParveloUICtl::CreateTips() {
  engine::Node* node =
      ResourceLoadTools::Instance().Load<engine::Node>(Constances::WindowBase_TipsWindowPrefabPath);
  if (!node) {
    engine::log::Error("ParveloUICtl: no template \"" +
                       std::string(Constances::WindowBase_TipsWindowPrefabPath) + "\"");
    return nullptr;
  }
  node->SetParent(TipsContainer.Get());
  node->LocalScale({1, 1, 1});
  node->LocalPosition({0, 0, 0});
  // Zero offsets lay the tip's edges on its anchors, so a template with stretched anchors fills
  // the container.
  if (auto* rect = node->GetComponent<engine::RectTransform>()) {
    rect->OffsetMin({0, 0});
    rect->OffsetMax({0, 0});
  }
  // Null when the template's top node carries no ParveloTips, so callers check the result before
  // using it.
  return node->GetComponent<ParveloTips>();
}

ParveloTips* ParveloUICtl::ShowTips(const std::string& mgs) {
  ParveloTips* tips = CreateTips();
  if (tips) {
    // The layout is chosen first, then the text of that layout is written.
    tips->ChangeType(ParveloTipsType::Msg);
    tips->SetText(tips->txt_TxtMode, mgs);
  }
  return tips;
}

ParveloTips* ParveloUICtl::ShowTips(const std::string& msg, std::shared_ptr<engine::Sprite> sp) {
  ParveloTips* tips = CreateTips();
  if (tips) tips->ShowCenterImageTips(msg, std::move(sp));
  return tips;
}

ParveloTips* ParveloUICtl::ShowTips(const std::string& msg, std::int32_t spID) {
  return ShowTips(msg, SpriteTools::Instance().GetSpriteByGameItemID(spID));
}

void ParveloUICtl::ShowControlMask() {
  if (auto* mask = controlMask.Get()) mask->SetActive(true);
}

void ParveloUICtl::HideControlMask() {
  if (auto* mask = controlMask.Get()) mask->SetActive(false);
}

bool ParveloUICtl::IsControlMaskShown() const {
  auto* mask = controlMask.Get();
  // A missing mask counts as not shown.
  return mask && mask->ActiveSelf();
}

void ParveloUICtl::ShowUISpriteEffect(std::shared_ptr<engine::Sprite> sprite, engine::Vec3 startPos,
                                      engine::Vec3 endPod, float time,
                                      std::function<void()> finished) {
  engine::Node* node = engine::Node::Create("SpriteEffect", EffectContainer.Get());
  node->LocalScale({1, 1, 1});
  node->LocalRotation(engine::Quat::Identity());
  node->AddComponent<engine::RectTransform>();
  node->Position(startPos);
  auto* image = node->AddComponent<engine::Image>();
  // Keeps the flying picture from catching touches meant for what lies under it.
  image->RaycastTarget(false);
  image->SetSprite(std::move(sprite));
  // Comes after SetSprite, since the size is taken from the sprite.
  image->SetNativeSize();
  engine::Weak<engine::Node> weak(node);
  engine::Tweens::MoveWorld(node, endPod, time).OnComplete([weak, finished] {
    // `finished` runs while the picture is still there. The node is looked up only afterwards,
    // through the weak reference, because that call may already have destroyed it.
    if (finished) finished();
    if (auto* n = weak.Get()) n->Destroy();
  });
}

void ParveloUICtl::ShowStageWindow(std::int32_t stageID) {
  auto* window = stageWindow.Get();
  if (!window) {
    engine::log::Error("ParveloUICtl: no stage window");
    return;
  }
  // Given before the window is switched on, so that it does not come up with the stage of an
  // earlier call.
  window->SetData(stageID);
  window->GetNode()->SetActive(true);
}

bool ParveloUICtl::ShowDailyWindow() {
  auto* window = dailyWindow.Get();
  if (!window) {
    engine::log::Error("ParveloUICtl: no daily window");
    return false;
  }
  // The window decides for itself whether it opens, and its answer goes back to the caller.
  return window->Open();
}

void ParveloUICtl::ShowAdsWindow(std::function<void()> getSuccess) {
  auto* window = adsWindow.Get();
  if (!window) {
    engine::log::Error("ParveloUICtl: no advertisement window");
    return;
  }
  window->ShowAdWindow([getSuccess] {
    // The menu is looked up when the advertisement has paid out, not when the window opens, as it
    // may be gone by then. Its gold is refreshed before the caller's own step, which may be null.
    if (auto* menu = MainUI::Instance()) menu->ReflashPlayerData();
    if (getSuccess) getSuccess();
  });
}
