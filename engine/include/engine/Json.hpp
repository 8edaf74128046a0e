// JSON record helpers on nlohmann-json.
//
// A record lists its fields once, in declaration order:
//
//   struct Row {
//     std::int32_t id = 0;
//     std::string name;
//     template <class V> void Fields(V& v) { v("id", id); v("name", name); }
//   };
//
// Reading matches member names regardless of letter case; a missing member leaves
// the field at its empty value and unknown members are ignored. Writing produces
// compact JSON with the members in declaration order and non-ASCII text as itself.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::json {

using Value = nlohmann::ordered_json;

// Parses text; on failure returns nullopt and sets `error` to "line L, column C: ...".
std::optional<Value> Parse(std::string_view text, std::string* error = nullptr);
// Compact text, members in their order, UTF-8 kept as itself.
std::string Dump(const Value& value);

// Case-insensitive (ASCII) member lookup; null when absent or not an object.
const Value* FindMember(const Value& object, std::string_view key);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// A problem met while reading, with the place ("[3].totalNum").
struct Issue {
  std::string where;
  std::string what;
};
// As Parse, for a text that is well-formed JSON but holds values beyond what Parse takes:
// in a top-level object or array, a number too large for a double reads as null, and so
// does the whole top-level member (or entry) that nests deeper than Parse allows. Each
// such value is reported in `salvaged` at its place ("stageData.12", "[0].num"), the
// line and column in its text. Anything else Parse refuses fails as it does there.
std::optional<Value> ParseSalvaging(std::string_view text, std::vector<Issue>* salvaged,
                                    std::string* error = nullptr);

// Customisation point: specialise for types that need their own JSON form.
template <class T, class Enable = void>
struct Codec;

class Reader;
class Writer;

template <class T>
concept Record = requires(T& t, Reader& r) { t.Fields(r); };

class Reader {
 public:
  Reader(const Value& object, std::string where, std::vector<Issue>* issues)
      : object_(object), where_(std::move(where)), issues_(issues) {}

  template <class T>
  void operator()(std::string_view key, T& field) {
    const Value* member = FindMember(object_, key);
    if (!member || member->is_null()) {
      missing_.emplace_back(key);
      return;
    }
    ReadMember(*member, field, where_, key, issues_);
  }

  const std::vector<std::string>& Missing() const { return missing_; }
  bool IsMissing(std::string_view key) const {
    for (auto& m : missing_)
      if (m == key) return true;
    return false;
  }
  const std::string& Where() const { return where_; }

  std::string Place(std::string_view key) const {
    return where_.empty() ? std::string(key) : where_ + "." + std::string(key);
  }

  template <class T>
  static void ReadValue(const Value& v, T& out, const std::string& where,
                        std::vector<Issue>* issues);
  // ReadValue for the member `key` of an object read at `where`. The place
  // ("where.key") is written out only for a problem, when the value is read whole.
  template <class T>
  static void ReadMember(const Value& v, T& out, const std::string& where, std::string_view key,
                         std::vector<Issue>* issues);

  static void Report(std::vector<Issue>* issues, const std::string& where, std::string what) {
    if (issues) issues->push_back({where, std::move(what)});
  }

 private:
  const Value& object_;
  std::string where_;
  std::vector<Issue>* issues_;
  std::vector<std::string> missing_;
};

class Writer {
 public:
  explicit Writer(Value& object) : object_(object) {}
  template <class T>
  void operator()(std::string_view key, const T& field) {
    object_[std::string(key)] = WriteValue(field);
  }
  template <class T>
  static Value WriteValue(const T& v);

 private:
  Value& object_;
};

// ---- codecs for the usual field types ----

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const Value& v, T& out, std::string& error) {
    if (v.is_number_integer() || v.is_number_unsigned()) {
      if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          error = "number out of range";
          return false;
        }
        out = static_cast<T>(u);
        return true;
      }
      auto i = v.get<std::int64_t>();
      if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        error = "number out of range";
        return false;
      }
      out = static_cast<T>(i);
      return true;
    }
    if (v.is_number_float()) {
      double d = v.get<double>();
      // The range is tested before any conversion: converting a double that does not
      // fit is undefined. T's range is [min, 2^digits), both ends exact in a double.
      if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
            d < std::ldexp(1.0, std::numeric_limits<T>::digits))) {
        error = "number out of range";
        return false;
      }
      if (d != std::trunc(d)) {
        error = "expected a whole number";
        return false;
      }
      out = static_cast<T>(d);
      return true;
    }
    error = "expected a number";
    return false;
  }
  static Value Write(const T& v) { return Value(v); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Read(const Value& v, T& out, std::string& error) {
    if (!v.is_number()) {
      error = "expected a number";
      return false;
    }
    double d = v.get<double>();
    // Text such as 1e400 reads as infinity; neither it nor a value beyond T is usable.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
      error = "number out of range";
      return false;
    }
    out = static_cast<T>(d);
    return true;
  }
  static Value Write(const T& v) { return Value(v); }
};

template <>
struct Codec<bool> {
  static bool Read(const Value& v, bool& out, std::string& error) {
    if (!v.is_boolean()) {
      error = "expected true or false";
      return false;
    }
    out = v.get<bool>();
    return true;
  }
  static Value Write(const bool& v) { return Value(v); }
};

template <>
struct Codec<std::string> {
  static bool Read(const Value& v, std::string& out, std::string& error) {
    if (!v.is_string()) {
      error = "expected a string";
      return false;
    }
    out = v.get<std::string>();
    return true;
  }
  static Value Write(const std::string& v) { return Value(v); }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  static bool Read(const Value& v, E& out, std::string& error) {
    U u{};
    if (!Codec<U>::Read(v, u, error)) return false;
    out = static_cast<E>(u);
    return true;
  }
  static Value Write(const E& v) { return Value(static_cast<U>(v)); }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool Read(const Value& v, std::optional<T>& out, std::string& error) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    T t{};
    if (!Codec<T>::Read(v, t, error)) return false;
    out = std::move(t);
    return true;
  }
  static void ReadEach(const Value& v, std::optional<T>& out, const std::string& where,
                       std::vector<Issue>* issues) requires
      requires(const Value& x, T& t, const std::string& w, std::vector<Issue>* i) {
    Codec<T>::ReadEach(x, t, w, i);
  }
  {
    if (v.is_null()) {
      out.reset();
      return;
    }
    T t{};
    Codec<T>::ReadEach(v, t, where, issues);
    out = std::move(t);
  }
  static Value Write(const std::optional<T>& v) {
    return v ? Writer::WriteValue(*v) : Value(nullptr);
  }
};

// ---- the generic read and write ----

template <class T>
void Reader::ReadMember(const Value& v, T& out, const std::string& where, std::string_view key,
                        std::vector<Issue>* issues) {
  auto place = [&] { return where.empty() ? std::string(key) : where + "." + std::string(key); };
  // The kinds ReadValue hands to their codec whole: not records, lists or codecs that
  // read entry by entry.
  constexpr bool list = requires { typename T::value_type; } && !std::is_same_v<T, std::string> &&
                        requires(T t) { t.push_back(std::declval<typename T::value_type>()); };
  constexpr bool each = requires { Codec<T>::ReadEach(v, out, where, issues); };
  if constexpr (!Record<T> && !list && !each) {
    std::string error;
    if (!Codec<T>::Read(v, out, error)) Report(issues, place(), error);
  } else {
    ReadValue(v, out, place(), issues);
  }
}

template <class T>
void Reader::ReadValue(const Value& v, T& out, const std::string& where,
                       std::vector<Issue>* issues) {
  if constexpr (Record<T>) {
    if (!v.is_object()) {
      Report(issues, where, "expected an object");
      return;
    }
    Reader inner(v, where, issues);
    out.Fields(inner);
  } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string> &&
                       requires(T t) { t.push_back(std::declval<typename T::value_type>()); }) {
    if (!v.is_array()) {
      Report(issues, where, "expected an array");
      return;
    }
    out.clear();
    std::size_t i = 0;
    for (const auto& element : v) {
      typename T::value_type item{};
      std::size_t before = issues ? issues->size() : 0;
      ReadValue(element, item, where + "[" + std::to_string(i) + "]", issues);
      if (!issues || issues->size() == before) out.push_back(std::move(item));
      ++i;
    }
  } else if constexpr (requires { Codec<T>::ReadEach(v, out, where, issues); }) {
    // A container codec that reads entry by entry: it reports each entry it cannot
    // read at its own place and keeps the others.
    Codec<T>::ReadEach(v, out, where, issues);
  } else {
    std::string error;
    if (!Codec<T>::Read(v, out, error)) Report(issues, where, error);
  }
}

template <class T>
Value Writer::WriteValue(const T& v) {
  if constexpr (Record<T>) {
    Value object = Value::object();
    Writer w(object);
    const_cast<T&>(v).Fields(w);
    return object;
  } else if constexpr (requires { typename T::value_type; } && !std::is_same_v<T, std::string> &&
                       requires(T t) { t.push_back(std::declval<typename T::value_type>()); }) {
    Value array = Value::array();
    for (const auto& element : v) array.push_back(WriteValue(element));
    return array;
  } else {
    return Codec<T>::Write(v);
  }
}

// Reads one record from an object; `where` prefixes the places of the issues.
template <Record T>
bool ReadRecord(const Value& value, T& out, std::vector<Issue>* issues,
                const std::string& where = "") {
  std::size_t before = issues ? issues->size() : 0;
  Reader::ReadValue(value, out, where, issues);
  return !issues || issues->size() == before;
}

// Reads an array of records; rows with issues are still appended (with what
// could be read), so callers decide whether an issue is fatal.
template <Record T>
std::vector<T> ReadRecordList(const Value& value, std::vector<Issue>* issues) {
  std::vector<T> rows;
  if (!value.is_array()) {
    Reader::Report(issues, "", "expected an array of records");
    return rows;
  }
  std::size_t i = 0;
  for (const auto& element : value) {
    T row{};
    Reader::ReadValue(element, row, "[" + std::to_string(i) + "]", issues);
    rows.push_back(std::move(row));
    ++i;
  }
  return rows;
}

template <class T>
Value ToValue(const T& record) {
  return Writer::WriteValue(record);
}

template <class T>
std::string ToJson(const T& record) {
  return Dump(ToValue(record));
}

std::string FormatIssues(const std::vector<Issue>& issues, std::string_view file);

}  // namespace engine::json
