// Beside a text label of a template: writes the label's text from the string
// tables (StringTools) by `key`, when shown and whenever the language changes.
//
//   {"type": "LocalText", "key": "pause.title"}
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.hpp"

class LocalText : public engine::Component {
 public:
  std::string key;

  void Fields(engine::FieldVisitor& v) override;
  // Writes the text now.
  void Apply();

 protected:
  void OnEnable() override;
  void OnUpdate() override;

 private:
  std::uint32_t written_ = 0;
};
