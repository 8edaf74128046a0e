/*
 * Connects the step's button to BtnClick on waking; the base version only plays a sound, and
 * moving the guide on is left to overrides.
 */
#include "guide/ParveloGuideClickItem.hpp"

#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "framework/AudioMgr.hpp"

void ParveloGuideClickItem::Fields(engine::FieldVisitor& v) {
  v("btnTrigger", btnTrigger);
}

void ParveloGuideClickItem::OnWake() {
  engine::Button* button = btnTrigger.Get();
  if (!button) {
    engine::log::Error("ParveloGuideClickItem: step \"" + GetNode()->Name() +
                       "\" has no btnTrigger button");
    return;
  }
  // The button may outlive the step, so the listener holds it weakly.
  engine::Weak<ParveloGuideClickItem> self(this);
  button->OnClick().AddListener({this, "guide"}, [self] {
    if (auto* step = self.Get()) step->BtnClick();
  });
}

void ParveloGuideClickItem::BtnClick() {
  net::quillfen::AudioMgr::Instance().PlaySE("SE_UI_Button");
}
