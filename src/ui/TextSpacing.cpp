/*
 * Works out how far each character of a label shifts sideways for letter spacing.
 * ModifyCharOffsets passes the label's text and alignment to CharacterOffsets, which decodes the
 * UTF-8, lets LinesOf cut it into vertex ranges and turns each character's place in its line into
 * a number of steps. Positions are counted in vertices, six to a character, and divided back at
 * the end.
 */
#include "ui/TextSpacing.hpp"

#include <string>

#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"

namespace {

// Code points of UTF-8 text; a byte that starts no valid sequence counts as
// one character, as the text drawing counts it.
std::u32string Decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text fails here, before its missing bytes are read.
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cont & 0x3F);
    }
    // Only one byte is skipped after a failure, so the following bytes are tried afresh: E2 82 41
    // gives two replacement characters and then 'A'.
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

}  // namespace

HorizontalAligmentType TextSpacing::AlignmentOf(engine::TextAlign alignment) {
  switch (engine::HorizontalOf(alignment)) {
    case engine::HAlign::Left:
      return HorizontalAligmentType::Left;
    case engine::HAlign::Center:
      return HorizontalAligmentType::Center;
    case engine::HAlign::Right:
      return HorizontalAligmentType::Right;
  }
  return HorizontalAligmentType::Left;
}

// "ab\nc" gives vertices 0 to 17 for the first line, break included, and 18 to 23 for the second.
// An empty text, or the end of a text after a final break, gives a line with no vertices whose end
// is one below its start.
std::vector<TextSpacing::Line> TextSpacing::LinesOf(std::u32string_view text) {
  // Lengths in characters: a line with its break, the last one without.
  std::vector<std::int32_t> lengths{0};
  for (char32_t c : text) {
    ++lengths.back();
    if (c == U'\n') lengths.push_back(0);
  }
  std::vector<Line> lines;
  std::int32_t start = 0;
  for (std::int32_t n : lengths) {
    Line line;
    line.StartVertexIndex = start;
    line.VertexCount = 6 * n;
    line.EndVertexIndex = start + 6 * n - 1;
    lines.push_back(line);
    start = line.EndVertexIndex + 1;
  }
  return lines;
}

std::vector<float> TextSpacing::CharacterOffsets(std::string_view text,
                                                 HorizontalAligmentType alignment, float spacing) {
  const std::u32string chars = Decode(text);
  const std::int32_t vertices = 6 * static_cast<std::int32_t>(chars.size());
  std::vector<float> offsets(chars.size(), 0.0f);
  const std::vector<Line> lines = LinesOf(chars);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const std::int32_t start = line.StartVertexIndex, end = line.EndVertexIndex;
    // Chosen so that w / 6 is the number of characters without the line break. For "ab\n" it is
    // 17, for a last line "ab" it is 17 too, and both give 2.
    const std::int32_t w = i + 1 == lines.size() ? end - start + 6 : end - start;
    // The six vertices of a character move together: step by its first one.
    for (std::int32_t h = start; h <= end && h < vertices; h += 6) {
      float steps = 0;
      switch (alignment) {
        case HorizontalAligmentType::Left:
          steps = static_cast<float>((h - start) / 6);
          break;
        case HorizontalAligmentType::Center:
          // Three characters get steps -1, 0, 1; four get -1.5, -0.5, 0.5, 1.5. The half step
          // centres an even count, which has no middle character.
          steps = static_cast<float>((h - start) / 6 - w / 12) + ((w / 6) % 2 != 0 ? 0.0f : 0.5f);
          break;
        case HorizontalAligmentType::Right:
          // Relies on integer division rounding towards zero: with three characters w is 23, and
          // -23, -17 and -11 over 6 give -3, -2 and -1, so the steps are -2, -1, 0.
          steps = static_cast<float>((h - w - start) / 6 + 1);
          break;
      }
      offsets[static_cast<std::size_t>(h / 6)] = spacing * steps;
    }
  }
  return offsets;
}

void TextSpacing::OnEnable() {
  if (!GetNode()->GetComponent<engine::Text>()) engine::log::Error("Missing Text component");
}

void TextSpacing::ModifyCharOffsets(const engine::Text& label, std::vector<float>& offsets) {
  if (label.GetText().empty()) return;
  auto mine = CharacterOffsets(label.GetText(), AlignmentOf(label.Alignment()), Spacing);
  // The shifts are added to those already there, and the list only ever grows, so what another
  // effect put in stays.
  if (offsets.size() < mine.size()) offsets.resize(mine.size(), 0.0f);
  for (std::size_t i = 0; i < mine.size(); ++i) offsets[i] += mine[i];
}

void TextSpacing::Fields(engine::FieldVisitor& v) {
  v("Spacing", Spacing);
}
