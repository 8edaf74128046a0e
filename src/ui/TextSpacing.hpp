// Letter spacing for a text label: each character of a line is drawn
// `Spacing` canvas pixels further from the one before it, and the line is
// kept where its alignment puts it (left-aligned lines grow to the right,
// right-aligned ones to the left, centred ones both ways). Sits on the
// label's node; the label asks it where to draw its characters.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Widgets.hpp"

enum class HorizontalAligmentType { Left = 0, Center = 1, Right = 2 };

class TextSpacing : public engine::Component, public engine::TextEffect {
 public:
  // One line of the text in the label's character mesh: six vertices per
  // character; every line but the last also covers its line break.
  struct Line {
    std::int32_t StartVertexIndex = 0;
    std::int32_t EndVertexIndex = 0;
    std::int32_t VertexCount = 0;
  };

  float Spacing = 1.0f;  // editor field "Spacing", canvas pixels

  // Left, centre or right, from the label's alignment.
  static HorizontalAligmentType AlignmentOf(engine::TextAlign alignment);
  // The lines of a text (code points), split at every line break.
  static std::vector<Line> LinesOf(std::u32string_view text);
  // The x shift of each character (code point, line breaks included) of a
  // UTF-8 text: Spacing times the character's step. With Left the k-th
  // character of a line moves k steps; with Right the last character of a line
  // stays and those before it move left; with Center the line spreads about
  // its middle.
  static std::vector<float> CharacterOffsets(std::string_view text,
                                             HorizontalAligmentType alignment, float spacing);

  void ModifyCharOffsets(const engine::Text& label, std::vector<float>& offsets) override;
  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnEnable() override;
};
