/*
 * Counts frames and adds up frame time until more than fpsMeasuringDelta seconds have gathered,
 * then turns the two into an average rate and starts a new window. The text sits on a canvas node
 * built once at the start. Enabling, disabling and destroying the component are passed on to that
 * node through a weak reference, which is tested first because it may be empty. Place, size and
 * text are written again on each update, so the label follows a resized window.
 */
#include "ui/ShowFPS_OnGUI.hpp"

#include "engine/Application.hpp"
#include "engine/Canvas.hpp"
#include "engine/Compat.hpp"
#include "engine/Fields.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Widgets.hpp"

namespace {
// The readout's box and font, in screen pixels.
constexpr float kBoxSize = 200;
constexpr float kFontSize = 40;
constexpr float kLeftOfMiddle = 40;
}  // namespace

std::string ShowFPS_OnGUI::Label() const {
  char digits[32];
  char* end = engine::ShortestFloatText(digits, digits + sizeof digits, m_FPS);
  return "FPS: " + (end ? std::string(digits, end) : std::string("0"));
}

void ShowFPS_OnGUI::OnStart() {
  timePassed = 0;
  BuildOverlay();
  DrawOverlay();
}

void ShowFPS_OnGUI::OnUpdate() {
  m_FrameCount += 1;
  timePassed += engine::Time().delta;
  if (timePassed > fpsMeasuringDelta) {
    // An average over the whole window, not the rate of the latest frame: 121 frames in 2.01
    // seconds give about 60.2. Until the first window closes the label shows the starting 0.
    m_FPS = static_cast<float>(m_FrameCount) / timePassed;
    timePassed = 0;
    m_FrameCount = 0;
  }
  DrawOverlay();
}

void ShowFPS_OnGUI::BuildOverlay() {
  if (overlay_) return;
  auto* root = engine::Node::Create("ShowFPS_Overlay");
  root->AddComponent<engine::Canvas>()->SortOrder(kSortOrder);
  auto* label = engine::Node::Create("txt_FPS", root);
  auto* rect = label->AddComponent<engine::RectTransform>();
  rect->Anchors({0, 1}, {0, 1});
  rect->Pivot({0, 1});
  auto* text = label->AddComponent<engine::Text>();
  text->RaycastTarget(false);
  text->Alignment(engine::TextAlign::UpperLeft);
  text->Wrap(false);  // a long reading runs past the box rather than onto a second line
  text->SetColor({1, 0.5f, 0, 1});
  overlay_ = root;
  label_ = label;
}

void ShowFPS_OnGUI::DrawOverlay() {
  auto* label = label_.Get();
  if (!label) return;
  // The box is placed in screen pixels from the top-left corner, so it is
  // converted to canvas pixels each frame (the window may have been resized).
  const auto screen = engine::Application::Current().GetPlatform().Screen();
  const float scale = engine::CurrentCanvasFit().scale;
  // Dividing by the canvas scale keeps the size on screen constant: at scale 2 the 200 pixel box
  // becomes 100 canvas pixels.
  const float k = scale > 0 ? 1 / scale : 1;
  const float x = static_cast<float>(screen.width / 2) - kLeftOfMiddle;
  auto* rect = label->GetComponent<engine::RectTransform>();
  rect->SizeDelta({kBoxSize * k, kBoxSize * k});
  rect->AnchoredPosition({x * k, 0});
  auto* text = label->GetComponent<engine::Text>();
  text->FontSize(kFontSize * k);
  text->SetText(Label());
}

void ShowFPS_OnGUI::OnEnable() {
  if (auto* overlay = overlay_.Get()) overlay->SetActive(true);
}

void ShowFPS_OnGUI::OnDisable() {
  if (auto* overlay = overlay_.Get()) overlay->SetActive(false);
}

void ShowFPS_OnGUI::OnDestroy() {
  if (auto* overlay = overlay_.Get()) overlay->Destroy();
}

void ShowFPS_OnGUI::Fields(engine::FieldVisitor& v) {
  v("fpsMeasuringDelta", fpsMeasuringDelta);
}
