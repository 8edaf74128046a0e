// Line breaking of UTF-8 text for the desktop backend's text drawing. Plain
// functions: the width of a piece of text is asked of a callback, so layout
// rules are tested without a font.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdl {

// Code points of UTF-8 text; malformed bytes become U+FFFD, one per byte.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t c);

// Ideographs, kana, hangul and full-width forms: a line may break between any two.
bool IsWideBreakable(char32_t c);
// Punctuation that never starts a line (closing marks, commas, full stops).
bool NoBreakBefore(char32_t c);
// Opening marks that never end a line.
bool NoBreakAfter(char32_t c);

using WidthOf = std::function<float(std::string_view)>;

// Splits text into lines: at every '\n', and where a line would be wider than
// maxWidth (0 or less: no limit). Breaks go after spaces and between wide
// characters; a word wider than the whole line is split between characters.
// Spaces at the end of a wrapped line are dropped. Always at least one line.
std::vector<std::string> BreakLines(std::string_view text, float maxWidth, const WidthOf& width);

}  // namespace engine::sdl
