/*
 * Builds the advertising settings by laying JSON texts over the built-in values. Init feeds the
 * shipped file and then the player's own to ApplyLayer, and that order is what lets the player's
 * values win. Within a layer, AdsConfig::Fields drives two visitors: LayerReader copies usable
 * values and KeyLister gathers the valid names, so a field added to Fields is read and recognised
 * at once. Problems are collected as text and do not stop the remaining fields.
 */
#include "ads/AdsConfigTools.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Application.hpp"
#include "engine/Json.hpp"
#include "engine/Log.hpp"

namespace {

namespace json = engine::json;

// Why a value cannot be used; empty when it can.
std::string Rule(std::string_view key, const std::string& value) {
  // Any text setting other than appId is held to the slot id rule below, so a new one of another
  // form needs its own case here.
  if (key == "appId") return value.empty() ? "the application id must not be empty" : "";
  bool nineDigits = value.size() == 9;
  for (char c : value)
    if (c < '0' || c > '9') nineDigits = false;
  return nineDigits ? "" : "a slot id is nine decimal digits, not \"" + value + "\"";
}

std::string Rule(std::string_view key, double value) {
  // Tested first because infinity would pass the check for seconds, which has no upper bound.
  if (!std::isfinite(value)) return "expected a finite number";
  if (key == "failureRate")
    return value >= 0 && value <= 1 ? "" : "the failure rate lies between 0 and 1";
  return value >= 0 ? "" : "expected a number of seconds, 0 or more";
}

// Copies each field the file sets, when its value can be used.
struct LayerReader {
  const json::Value& object;
  const std::string& file;
  std::vector<std::string>& problems;

  // Called by Fields once per setting; T selects both the codec and the Rule overload, text or
  // number.
  template <class T>
  void operator()(std::string_view key, T& field) {
    const json::Value* v = json::FindMember(object, key);
    if (!v) return;
    // Read into a copy and assigned after both checks, so a failure leaves the lower layer's
    // value. A failureRate of 1.5 decodes well, fails Rule, and the old rate stays.
    T read = field;
    std::string error;
    if (!json::Codec<T>::Read(*v, read, error)) {
      Report(key, error);
      return;
    }
    std::string why = Rule(key, read);
    if (!why.empty()) {
      Report(key, why);
      return;
    }
    field = read;
  }
  void Report(std::string_view key, const std::string& what) {
    problems.push_back(file + " " + std::string(key) + ": " + what + "; the setting is not used");
  }
};

// Lists the keys of the record, to tell unknown ones.
struct KeyLister {
  std::vector<std::string> keys;
  template <class T>
  void operator()(std::string_view key, T&) {
    keys.emplace_back(key);
  }
};

}  // namespace

std::vector<std::string> AdsConfigTools::ApplyLayer(std::string_view text, const std::string& file,
                                                    AdsConfig& config) {
  std::vector<std::string> problems;
  std::string error;
  auto parsed = json::Parse(text, &error);
  if (!parsed) {
    problems.push_back(file + ": " + error + "; the file is not used");
  } else if (!parsed->is_object()) {
    problems.push_back(file +
                       ": expected a JSON object of advertising settings; the file is not used");
  } else {
    LayerReader reader{*parsed, file, problems};
    config.Fields(reader);
    KeyLister lister;
    config.Fields(lister);
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
      bool known = false;
      // Letter case is ignored here, so "APPID" does not count as unknown.
      for (auto& k : lister.keys) known = known || json::EqualsIgnoreCase(k, it.key());
      if (!known) problems.push_back(file + " " + it.key() + ": unknown setting, ignored");
    }
  }
  for (auto& p : problems) engine::log::Error(p);
  return problems;
}

void AdsConfigTools::Init() {
  // Without an application there are no resources or data directory to read, and the built-in
  // values stand.
  if (!engine::Application::HasCurrent()) return;
  auto& app = engine::Application::Current();

  std::filesystem::path shipped;
  if (auto text =
          app.Resources().ReadText(ShippedConfigPath, engine::ResourceKind::Text, &shipped)) {
    // An absolute path is shortened to one relative to the resource root, with forward slashes,
    // for use in messages.
    std::string name =
        shipped.is_absolute()
            ? std::filesystem::relative(shipped, app.Resources().Root()).generic_string()
            : shipped.generic_string();
    ApplyLayer(*text, name, config);
  } else {
    engine::log::Error(std::string(ShippedConfigPath) +
                       ".json: missing; the built-in advertising settings are used");
  }

  if (app.DataDir().empty()) return;
  const std::filesystem::path own = app.DataDir() / DataDirConfigFile;
  // The error_code overload does not throw; a path that cannot be examined is treated like an
  // absent file.
  std::error_code ec;
  if (!std::filesystem::exists(own, ec)) return;
  std::ifstream in(own, std::ios::binary);
  std::stringstream text;
  // An empty file ends here too, since inserting no characters from rdbuf sets the failbit.
  if (!in || !(text << in.rdbuf())) {
    engine::log::Error(own.string() + ": cannot be read; the file is not used");
    return;
  }
  ApplyLayer(text.str(), own.string(), config);
}
