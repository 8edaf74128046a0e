/*
 * Writes a label's text from the string tables when shown, and again when the tables' generation
 * number no longer matches the one noted at the last writing.
 */
#include "ui/LocalText.hpp"

#include "data/StringTools.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "engine/Widgets.hpp"

void LocalText::Fields(engine::FieldVisitor& v) {
  v("key", key);
}

void LocalText::Apply() {
  auto& strings = StringTools::Instance();
  written_ = strings.Generation();
  if (auto* label = GetNode()->GetComponent<engine::Text>()) label->SetText(strings.Text(key));
}

void LocalText::OnEnable() {
  Apply();
}

void LocalText::OnUpdate() {
  if (written_ != StringTools::Instance().Generation()) Apply();
}
