#include "engine/Json.hpp"

#include <algorithm>
#include <cctype>

namespace engine::json {

std::optional<Value> Parse(std::string_view text, std::string* error) {
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    if (error) {
      // Turn the byte offset into a line and column.
      std::size_t offset = std::min<std::size_t>(e.byte, text.size());
      std::size_t line = 1, col = 1;
      for (std::size_t i = 0; i + 1 < offset; ++i) {
        if (text[i] == '\n') {
          ++line;
          col = 1;
        } else {
          ++col;
        }
      }
      std::string what = e.what();
      auto pos = what.find("; ");
      if (pos != std::string::npos) what = what.substr(pos + 2);
      *error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what;
    }
    return std::nullopt;
  }
}

std::string Dump(const Value& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

const Value* FindMember(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto exact = object.find(std::string(key));
  if (exact != object.end()) return &*exact;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (EqualsIgnoreCase(it.key(), key)) return &it.value();
  return nullptr;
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
