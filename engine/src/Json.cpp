#include "engine/Json.hpp"

#include <algorithm>

namespace engine::json {

namespace {

// JSON may nest this deep. The reader itself would go deeper, but the code that walks
// what it read (writing, comparing, building node trees) recurses.
constexpr std::size_t kMaxDepth = 256;

std::string LineAndColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The offset of the first bracket that opens level kMaxDepth + 1, or npos.
std::size_t TooDeepAt(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// The message with every byte that is not part of well-formed UTF-8 (or is a control
// character) written as \xNN, so that a report about a broken file is itself clean
// text in the log and on the terminal.
std::string Printable(std::string_view s) {
  std::string out;
  auto escape = [&out](unsigned char c) {
    static const char* hex = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
  };
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    bool ok = n > 0 && i + n <= s.size() && !(n == 2 && c < 0xC2) && !(n == 4 && c > 0xF4);
    for (std::size_t k = 1; ok && k < n; ++k)
      ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && n == 1 && (c < 0x20 || c == 0x7F)) ok = false;
    if (!ok) {
      escape(c);
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

namespace {

enum class Refusal { None, Syntax, Limit };

// Parse, saying whether a failure is bad text or a value beyond the reader's limits.
std::optional<Value> ParseText(std::string_view text, std::string* error, Refusal& refusal) {
  refusal = Refusal::None;
  if (std::size_t at = TooDeepAt(text); at != std::string_view::npos) {
    refusal = Refusal::Limit;
    if (error)
      *error =
          LineAndColumn(text, at) + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    refusal = Refusal::Syntax;
    if (error) {
      // e.byte counts from 1 and points at the byte that broke the text.
      std::string what = e.what();
      auto pos = what.find("; ");
      if (pos != std::string::npos) what = what.substr(pos + 2);
      *error = LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + Printable(what);
    }
    return std::nullopt;
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double ("number overflow parsing '1e400'"): nlohmann
    // reports it without a place, so the number's text is looked for.
    refusal = Refusal::Limit;
    if (error) {
      std::string what = e.what();
      auto pos = what.find("] ");
      if (pos != std::string::npos) what = what.substr(pos + 2);
      std::string place;
      auto open = what.find('\''), close = what.rfind('\'');
      if (open != std::string::npos && close > open) {
        auto at = text.find(std::string_view(what).substr(open + 1, close - open - 1));
        if (at != std::string_view::npos) place = LineAndColumn(text, at) + ": ";
      }
      *error = place + Printable(what);
    }
    return std::nullopt;
  }
}

// The end of the string whose opening quote is at `at` (one past its closing quote), or
// npos when it does not close.
std::size_t StringEnd(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// The end of the value that starts at `at` inside a container: the offset of the comma
// or bracket that follows it at its own level (text.size() when none does).
std::size_t ValueEnd(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      std::size_t end = StringEnd(text, i);
      if (end == std::string_view::npos) return text.size();
      i = end - 1;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return i;
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return text.size();
}

bool NumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A short, clean quote of a value's text for a report.
std::string Excerpt(std::string_view text) {
  constexpr std::size_t kMax = 24;
  if (text.size() <= kMax) return Printable(text);
  return Printable(text.substr(0, kMax)) + "... (" + std::to_string(text.size()) + " bytes)";
}

// The text with every number too large for a double written as null, and every top-level
// member or entry that nests too deep as null as well; what was replaced goes to `salvaged`.
// Nothing when the text is not a top-level object or array.
std::optional<std::string> NullBeyondLimits(std::string_view text, std::vector<Issue>& salvaged) {
  struct Level {
    bool object = false;
    bool wantKey = false;  // in an object, before a member's name
    std::string key;
    std::size_t index = 0;
  };
  std::vector<Level> levels;
  // Where the current top-level value starts, in `out` and in `text`.
  std::size_t topValueAt = std::string_view::npos, topTextAt = 0;
  auto place = [&levels]() {
    std::string where;
    for (const Level& l : levels) {
      if (l.object)
        where += (where.empty() ? "" : ".") + l.key;
      else
        where += "[" + std::to_string(l.index) + "]";
    }
    return where;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
    out += text[i++];
  if (i == text.size() || (text[i] != '{' && text[i] != '[')) return std::nullopt;
  while (i < text.size()) {
    const char c = text[i];
    // The first character of a value at the top level.
    if (levels.size() == 1 && topValueAt == std::string_view::npos && !levels[0].wantKey &&
        c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ':' && c != ',' && c != ']' &&
        c != '}') {
      topValueAt = out.size();
      topTextAt = i;
    }
    if (c == '"') {
      std::size_t end = StringEnd(text, i);
      if (end == std::string_view::npos) end = text.size();
      if (!levels.empty() && levels.back().object && levels.back().wantKey) {
        std::string_view raw = text.substr(i, end - i);
        Refusal refusal;
        auto key = ParseText(raw, nullptr, refusal);
        levels.back().key = key && key->is_string() ? key->get<std::string>()
                                                    : std::string(raw.substr(1, raw.size() - 2));
        levels.back().wantKey = false;
      }
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '{' || c == '[') {
      if (levels.size() >= kMaxDepth && topValueAt != std::string_view::npos) {
        // Too deep: the whole top-level value reads as null.
        std::size_t end = ValueEnd(text, topTextAt);
        Level& top = levels[0];
        std::string where = top.object ? top.key : "[" + std::to_string(top.index) + "]";
        salvaged.push_back({where, LineAndColumn(text, i) + ": nested deeper than " +
                                       std::to_string(kMaxDepth) + " levels; read as null"});
        out.resize(topValueAt);
        out += "null";
        levels.resize(1);
        i = end;
        continue;
      }
      levels.push_back({c == '{', c == '{', {}, 0});
      out += c;
      ++i;
    } else if (c == '}' || c == ']') {
      if (!levels.empty()) levels.pop_back();
      if (levels.size() == 1) topValueAt = std::string_view::npos;
      out += c;
      ++i;
    } else if (c == ',') {
      if (!levels.empty()) {
        if (levels.back().object)
          levels.back().wantKey = true;
        else
          ++levels.back().index;
      }
      if (levels.size() == 1) topValueAt = std::string_view::npos;
      out += c;
      ++i;
    } else if ((c >= '0' && c <= '9') || c == '-') {
      std::size_t end = i;
      while (end < text.size() && NumberChar(text[end])) ++end;
      std::string_view number = text.substr(i, end - i);
      Refusal refusal;
      if (!ParseText(number, nullptr, refusal) && refusal == Refusal::Limit) {
        salvaged.push_back({place(), LineAndColumn(text, i) + ": the number " + Excerpt(number) +
                                         " is too large; read as null"});
        out += "null";
      } else {
        out.append(number);
      }
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

std::optional<Value> Parse(std::string_view text, std::string* error) {
  Refusal refusal;
  return ParseText(text, error, refusal);
}

std::optional<Value> ParseSalvaging(std::string_view text, std::vector<Issue>* salvaged,
                                    std::string* error) {
  Refusal refusal;
  auto value = ParseText(text, error, refusal);
  if (value || refusal != Refusal::Limit) return value;
  std::vector<Issue> found;
  auto mended = NullBeyondLimits(text, found);
  if (!mended || found.empty()) return std::nullopt;
  auto again = ParseText(*mended, nullptr, refusal);
  if (!again) return std::nullopt;  // the first error stands
  if (salvaged) salvaged->insert(salvaged->end(), found.begin(), found.end());
  return again;
}

std::string Dump(const Value& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {
// Letter case folded as the "C" locale folds it: ASCII letters only.
constexpr unsigned char FoldCase(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// One walk over the members: the exact name wins wherever it stands, else the first
// name that differs only in letter case.
const Value* FindMember(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const Value* folded = nullptr;
  for (const auto& [name, value] : object.get_ref<const Value::object_t&>()) {
    if (name == key) return &value;
    if (!folded && EqualsIgnoreCase(name, key)) folded = &value;
  }
  return folded;
}

std::string FormatIssues(const std::vector<Issue>& issues, std::string_view file) {
  std::string out;
  for (auto& i : issues) {
    out += std::string(file);
    if (!i.where.empty()) out += " " + i.where;
    out += ": " + i.what + "\n";
  }
  return out;
}

}  // namespace engine::json
