/*
 * Turns UTF-8 text into lines no wider than a limit, asking a callback for each width. BreakLines
 * decodes the text to code points, so that every index is a whole character, and cuts it at
 * newlines. A paragraph that is too wide goes to BreakParagraph, which tries the places
 * BreakBetween allows and falls back to splitting inside a word. Pieces are encoded back to UTF-8
 * for each measurement and for the result. No state is kept between calls.
 */
#include "SdlTextLayout.hpp"

namespace engine::sdl {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 1) {
      out.push_back(c);
      ++i;
      continue;
    }
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length: C0 80 decodes to 0, below the 0x80 a two-byte form must reach, so
    // it is refused.
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a valid character after a cut-off sequence survives: E2 82 41
      // gives two U+FFFD and then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsWideBreakable(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, CJK punctuation, kana, ideographs
         (c >= 0xAC00 && c <= 0xD7AF) ||  // hangul
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // vertical forms
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
         (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

bool NoBreakBefore(char32_t c) {
  switch (c) {
    case U',':
    case U'.':
    case U'!':
    case U'?':
    case U';':
    case U':':
    case U')':
    case U']':
    case U'}':
    case U'%':
    case U'，':
    case U'。':
    case U'、':
    case U'！':
    case U'？':
    case U'；':
    case U'：':
    case U'）':
    case U'」':
    case U'』':
    case U'》':
    case U'〉':
    case U'】':
    case U'…':
    case U'”':
    case U'’':
    case U'～':
    case U'·':
      return true;
    default:
      return false;
  }
}

bool NoBreakAfter(char32_t c) {
  switch (c) {
    case U'(':
    case U'[':
    case U'{':
    case U'（':
    case U'「':
    case U'『':
    case U'《':
    case U'〈':
    case U'【':
    case U'“':
    case U'‘':
      return true;
    default:
      return false;
  }
}

namespace {

bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x3000;
}

std::string Encode(const std::u32string& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) AppendUtf8(out, s[i]);
  return out;
}

// End of the visible part of [from, to): trailing spaces left out.
std::size_t TrimEnd(const std::u32string& s, std::size_t from, std::size_t to) {
  while (to > from && IsSpace(s[to - 1])) --to;
  return to;
}

// Whether a line may break between s[i - 1] and s[i].
bool BreakBetween(const std::u32string& s, std::size_t i) {
  // Needs 0 < i < s.size(). U+3000 counts both as a space and as wide, so the space tests must
  // come before the wide one.
  char32_t a = s[i - 1], b = s[i];
  if (NoBreakBefore(b) || NoBreakAfter(a)) return false;
  if (IsSpace(b)) return false;  // spaces stay on the line they end
  if (IsSpace(a)) return true;
  return IsWideBreakable(a) || IsWideBreakable(b);
}

void BreakParagraph(const std::u32string& p, float maxWidth, const WidthOf& width,
                    std::vector<std::string>& lines) {
  // Measured without trailing spaces, so a space after the last word never pushes that word to the
  // next line.
  auto fits = [&](std::size_t from, std::size_t to) {
    return width(Encode(p, from, TrimEnd(p, from, to))) <= maxWidth;
  };
  std::size_t start = 0;
  while (start < p.size()) {
    // Greedy: the last break opportunity whose line still fits.
    std::size_t lastFit = start;
    // The paragraph's end counts as a break too. With one unit per character and a limit of 5, "ab
    // cd ef" fits at 3 and 6 but not at 8, so the line is "ab cd".
    for (std::size_t i = start + 1; i <= p.size(); ++i) {
      if (i < p.size() && !BreakBetween(p, i)) continue;
      if (!fits(start, i)) break;
      lastFit = i;
    }
    // Moving on by at least one character keeps the outer loop finite even when nothing fits; such
    // a line, or one that takes closing punctuation along, may exceed maxWidth.
    if (lastFit == start) {
      // Not even the first word fits: split it between characters, at least one.
      lastFit = start + 1;
      while (lastFit < p.size() && fits(start, lastFit + 1)) ++lastFit;
      // Keep closing punctuation with the character before it.
      while (lastFit < p.size() && NoBreakBefore(p[lastFit])) ++lastFit;
    }
    lines.push_back(Encode(p, start, TrimEnd(p, start, lastFit)));
    start = lastFit;
    while (start < p.size() && IsSpace(p[start])) ++start;  // a wrapped line starts at its word
  }
}

}  // namespace

std::vector<std::string> BreakLines(std::string_view text, float maxWidth, const WidthOf& width) {
  std::u32string all = DecodeUtf8(text);
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    std::size_t nl = all.find(U'\n', from);
    std::size_t to = nl == std::u32string::npos ? all.size() : nl;
    // The '\r' of a CRLF ending is left out of the line.
    std::size_t end = to > from && all[to - 1] == U'\r' ? to - 1 : to;
    std::u32string p = all.substr(from, end - from);
    // Written as a negation so that a NaN limit also means no limit. A paragraph that fits keeps
    // its trailing spaces.
    if (p.empty() || !(maxWidth > 0) || width(Encode(p, 0, p.size())) <= maxWidth)
      lines.push_back(Encode(p, 0, p.size()));
    else
      BreakParagraph(p, maxWidth, width, lines);
    // Tested after the push, so empty text gives one empty line and "a\n" gives "a" and an empty
    // one.
    if (nl == std::u32string::npos) break;
    from = nl + 1;
  }
  return lines;
}

}  // namespace engine::sdl
