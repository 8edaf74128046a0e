/*
 * Looks up texts by key in the table of the current language and fills values into them.
 * SetLanguage swaps the whole table and resets the state tied to it; Init does this first with
 * English. Format, Count and Row all build on Text, so a missing key is handled in one place.
 * Filling relies on FindPlaceholders, which scans the pattern once before any value goes in.
 */
#include "data/StringTools.hpp"

#include <algorithm>
#include <cctype>

#include "data/TableLoading.hpp"
#include "engine/Log.hpp"

int text_key::FilledValues(std::string_view key) {
  for (const Filled& f : kFilled)
    if (key == f.key) return f.values;
  return 0;
}

std::vector<Placeholder> FindPlaceholders(std::string_view text) {
  std::vector<Placeholder> found;
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    Placeholder p{at, 1, -1};
    std::size_t end = at + 1;
    long long n = 0;
    // At most nine digits are read, so n cannot overflow; with a tenth digit the closing brace is
    // not found and the index stays -1.
    while (end < text.size() && end - at <= 9 && text[end] >= '0' && text[end] <= '9')
      n = n * 10 + (text[end++] - '0');
    // At least one digit is required, so "{}" keeps index -1.
    if (end > at + 1 && end < text.size() && text[end] == '}') {
      p.length = end + 1 - at;
      p.index = n;
    }
    found.push_back(p);
  }
  return found;
}

std::string FillText(std::string_view pattern, std::initializer_list<std::string> values) {
  const std::vector<std::string> given(values);
  std::string out;
  out.reserve(pattern.size());
  std::size_t from = 0;
  for (const Placeholder& p : FindPlaceholders(pattern)) {
    // Skipping leaves `from` where it was, so the next append copies the brace unchanged:
    // "{0}/{5}" with the one value "3" gives "3/{5}".
    if (p.index < 0 || p.index >= static_cast<long long>(given.size())) continue;
    out.append(pattern.substr(from, p.at - from));
    out += given[static_cast<std::size_t>(p.index)];
    from = p.at + p.length;
  }
  out.append(pattern.substr(from));
  return out;
}

void StringTools::Init() {
  SetLanguage("en");
}

std::map<std::string, std::string> StringTools::LoadTable(std::string_view language,
                                                          std::string* file, bool* failed) {
  std::map<std::string, std::string> texts;
  TableSource source(std::string(kTablePath) + std::string(language));
  if (source.HasJson() && !source.Json().is_object())
    source.Error("", "", "a string table is one JSON object from keys to texts");
  if (source.HasJson() && source.Json().is_object())
    for (auto& [key, value] : source.Json().items()) {
      if (!value.is_string()) {
        // Only this entry is dropped; the other texts are still returned, so a caller that needs a
        // sound table must look at `failed`.
        source.Error(key, "", "the text is not a string");
        continue;
      }
      texts[key] = value.get<std::string>();
    }
  if (file) *file = source.File();
  if (failed) *failed = source.Failed();
  return texts;
}

void StringTools::SetLanguage(std::string_view language) {
  bool known =
      std::find(std::begin(kLanguages), std::end(kLanguages), language) != std::end(kLanguages);
  language_ = known ? std::string(language) : std::string("en");
  // A table that cannot be read leaves no texts, and lookups then show fallbacks or keys.
  texts_ = LoadTable(language_, nullptr, nullptr);
  // A key missing from the new table too must be logged again.
  reported_.clear();
  ++generation_;
}

std::string StringTools::PickLanguage(const std::vector<std::string>& preferred) {
  for (const std::string& locale : preferred) {
    std::string lang;
    for (char ch : locale) {
      // Only the part before the first separator counts: "zh_CN.UTF-8" becomes "zh".
      if (ch == '-' || ch == '_' || ch == '.' || ch == '@') break;
      lang += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    if (std::find(std::begin(kLanguages), std::end(kLanguages), lang) != std::end(kLanguages))
      return lang;
  }
  return "en";
}

std::string StringTools::Text(std::string_view key, std::string_view fallback) const {
  // An empty text in the table is returned as it is, without the fallback.
  if (auto it = texts_.find(std::string(key)); it != texts_.end()) return it->second;
  std::string k(key);
  if (std::find(reported_.begin(), reported_.end(), k) == reported_.end()) {
    reported_.push_back(k);
    engine::log::Error("string table \"" + language_ + "\": no text for \"" + k + "\"");
  }
  return fallback.empty() ? k : std::string(fallback);
}

std::string StringTools::Format(std::string_view key,
                                std::initializer_list<std::string> values) const {
  return FillText(Text(key), values);
}

std::string StringTools::Count(std::string_view key, std::int64_t count) const {
  std::string form(key);
  // Only exactly 1 takes this form; 0 uses the plain key. If the "_one" text is missing, the plain
  // form is not tried.
  if (count == 1) form += "_one";
  return FillText(Text(form), {std::to_string(count)});
}

std::string StringTools::Row(std::string_view kind, std::int64_t id,
                             std::string_view fallback) const {
  return Text(std::string(kind) + "." + std::to_string(id), fallback);
}
