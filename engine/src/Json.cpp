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

std::optional<Value> Parse(std::string_view text, std::string* error) {
  if (std::size_t at = TooDeepAt(text); at != std::string_view::npos) {
    if (error)
      *error =
          LineAndColumn(text, at) + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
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
