// Value types of the save files: local dates with their UTC offset, and maps with
// integer keys that keep the order in which keys were first inserted.
//
// In the files a date is an ISO 8601 string with up to seven fraction digits and the
// local offset ("2026-03-05T18:04:09.25+08:00"); a map is an object whose member names
// are the keys in decimal ({"12":3,"3":1}).
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Json.hpp"
#include "engine/Time.hpp"

// A point in time as the device's local clock showed it: the instant and the offset
// from UTC in force. Two dates are equal when they denote the same instant.
class LocalDateTime {
 public:
  // Midnight of 1 January of year 1, the value of a date the file lacks.
  LocalDateTime();
  LocalDateTime(engine::UtcTime instant, std::chrono::minutes offset)
      : instant_(instant), offset_(offset) {}

  // The local clock of the running application (its platform's clock and offset).
  static LocalDateTime Now();
  static LocalDateTime MinValue() { return LocalDateTime(); }

  engine::UtcTime Instant() const { return instant_; }
  std::chrono::minutes Offset() const { return offset_; }
  // The same instant expressed with another offset.
  LocalDateTime WithOffset(std::chrono::minutes offset) const { return {instant_, offset}; }
  // Day of the month (1..31) on the local clock.
  int Day() const;

  // "yyyy-MM-ddTHH:mm:ss[.fffffff]+hh:mm", trailing zeros of the fraction dropped.
  std::string ToIso() const;
  // Reads that form; the fraction may have 1 to 7 digits, the offset may be "Z". Text
  // without an offset is taken as a time of `assumedOffset`. Nothing when malformed.
  static std::optional<LocalDateTime> ParseIso(std::string_view text,
                                               std::chrono::minutes assumedOffset);

  friend bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
    return a.instant_ == b.instant_;
  }

 private:
  engine::UtcTime instant_;
  std::chrono::minutes offset_{0};
};

// Seconds from `from` to `to`, fractional (negative when `to` is earlier).
double SecondsBetween(const LocalDateTime& from, const LocalDateTime& to);

// A map with int32 keys iterated in insertion order. Entries are never removed.
template <class V>
class IntKeyMap {
 public:
  using Entry = std::pair<std::int32_t, V>;

  IntKeyMap() = default;
  IntKeyMap(std::initializer_list<Entry> entries) {
    for (auto& e : entries) Set(e.first, e.second);
  }

  const V* Find(std::int32_t key) const {
    for (auto& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool Contains(std::int32_t key) const { return Find(key) != nullptr; }
  // Replaces the value of an existing key in place, or appends a new entry.
  void Set(std::int32_t key, V value) {
    for (auto& e : entries_)
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    entries_.emplace_back(key, std::move(value));
  }
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  friend bool operator==(const IntKeyMap& a, const IntKeyMap& b) = default;

 private:
  std::vector<Entry> entries_;
};

namespace engine::json {

template <>
struct Codec<LocalDateTime> {
  // The instant is re-expressed in the device's current local offset.
  static bool Read(const Value& v, LocalDateTime& out, std::string& error);
  static Value Write(const LocalDateTime& d) { return Value(d.ToIso()); }
};

// Strict decimal int32 key: an optional minus sign and digits, nothing else.
std::optional<std::int32_t> ParseIntKey(std::string_view text);

template <class V>
struct Codec<IntKeyMap<V>> {
  static bool Read(const Value& v, IntKeyMap<V>& out, std::string& error) {
    if (!v.is_object()) {
      error = "expected an object with whole-number member names";
      return false;
    }
    IntKeyMap<V> read;
    for (auto it = v.begin(); it != v.end(); ++it) {
      auto key = ParseIntKey(it.key());
      if (!key) {
        error = "member name \"" + it.key() + "\" is not a whole number";
        return false;
      }
      V value{};
      std::vector<Issue> issues;
      Reader::ReadValue(it.value(), value, "", &issues);
      if (!issues.empty()) {
        error = "member \"" + it.key() + "\": " + issues.front().what;
        return false;
      }
      read.Set(*key, std::move(value));
    }
    out = std::move(read);
    return true;
  }
  // Entry by entry: an entry whose name or value cannot be read is reported at
  // "where.name" and left out; the other entries are kept.
  static void ReadEach(const Value& v, IntKeyMap<V>& out, const std::string& where,
                       std::vector<Issue>* issues) {
    if (!v.is_object()) {
      Reader::Report(issues, where, "expected an object with whole-number member names");
      return;
    }
    IntKeyMap<V> read;
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::string place = where.empty() ? it.key() : where + "." + it.key();
      auto key = ParseIntKey(it.key());
      if (!key) {
        Reader::Report(issues, place, "the member name is not a whole number");
        continue;
      }
      V value{};
      std::vector<Issue> found;
      Reader::ReadValue(it.value(), value, place, &found);
      if (!found.empty()) {
        if (issues) issues->insert(issues->end(), found.begin(), found.end());
        continue;
      }
      read.Set(*key, std::move(value));
    }
    out = std::move(read);
  }
  static Value Write(const IntKeyMap<V>& map) {
    Value object = Value::object();
    for (const auto& [key, value] : map) object[std::to_string(key)] = Writer::WriteValue(value);
    return object;
  }
};

}  // namespace engine::json
