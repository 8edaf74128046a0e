/*
 * Turns local dates into ISO text and back, and reads the integer member names of saved maps.
 * ParseIso walks the text once, left to right, and yields a UTC instant plus an offset; ToIso goes
 * the other way, adding the offset to the instant before splitting it into calendar fields. Both
 * limit instants to the same first and last tick, so the two bounds must change together.
 * Malformed text comes back as an empty optional, which the date codec turns into false and a
 * message.
 */
#include "progress/SaveTypes.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/Application.hpp"

using namespace std::chrono;
using engine::Ticks;

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Falls back to UTC when no application is running, so dates can still be read then.
std::chrono::minutes CurrentOffset() {
  if (!engine::Application::HasCurrent()) return std::chrono::minutes(0);
  return engine::Application::Current().GetPlatform().LocalOffset();
}

// Reads exactly `count` decimal digits at `pos`.
bool Digits(std::string_view text, std::size_t& pos, int count, int& out) {
  // The position moves only after all digits have matched; on failure it stays put, though out may
  // hold a partial number.
  if (pos + count > text.size()) return false;
  out = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

// Steps over the character only on a match, so a chain of && stops at the first mismatch.
bool Expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

LocalDateTime::LocalDateTime()
    : instant_(time_point_cast<Ticks>(sys_days{year{1} / January / 1})) {}

LocalDateTime LocalDateTime::Now() {
  // Without a running application the time comes straight from the system clock instead of the
  // platform.
  if (!engine::Application::HasCurrent()) {
    engine::SystemClock clock;
    return {clock.UtcNow(), clock.LocalOffset()};
  }
  auto& platform = engine::Application::Current().GetPlatform();
  return {platform.UtcNow(), platform.LocalOffset()};
}

// The offset is added before the cut to whole days: 20:00 UTC on the 1st at +08:00 is 04:00 on the
// 2nd, so this gives 2. Rounding with floor keeps instants before 1970 on their own day, where
// truncation would move them a day later.
int LocalDateTime::Day() const {
  auto local = instant_ + offset_;
  year_month_day ymd{floor<days>(local)};
  return static_cast<int>(static_cast<unsigned>(ymd.day()));
}

std::string LocalDateTime::ToIso() const {
  // The empty date (0001-01-01 UTC) is written in UTC wherever the device is, so
  // it reads the same everywhere. Another date near the ends of the calendar may
  // fall outside years 1 to 9999 in the local offset: it is then written in UTC
  // too (the same instant), and only an instant outside those years in UTC as
  // well is moved to the nearest end, so that what is written always reads back.
  static const auto kFirst = time_point_cast<Ticks>(sys_days{year{1} / January / 1});
  // One tick before year 10000, the last instant that four year digits can hold.
  static const auto kLast = time_point_cast<Ticks>(sys_days{year{10000} / January / 1}) - Ticks(1);
  auto offset = offset_;
  auto local = instant_ + offset;
  if (instant_ == kFirst || local < kFirst || local > kLast) {
    offset = std::chrono::minutes(0);
    local = std::clamp(instant_, kFirst, kLast);
  }
  // floor keeps the remaining ticks of the day non-negative for dates before 1970 too, so the
  // divisions below need no sign handling.
  auto day = floor<days>(local);
  year_month_day ymd{day};
  std::int64_t ticksOfDay = (local - day).count();
  std::int64_t secondsOfDay = ticksOfDay / kTicksPerSecond;
  std::int64_t fraction = ticksOfDay % kTicksPerSecond;

  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(secondsOfDay / 3600),
                static_cast<int>(secondsOfDay / 60 % 60), static_cast<int>(secondsOfDay % 60));
  std::string text = buffer;
  if (fraction != 0) {
    char digits[16];
    // Padding to seven digits keeps the leading zeros that carry the place value: 500 ticks become
    // "0000500" and, once trailing zeros are dropped, ".00005".
    std::snprintf(digits, sizeof digits, "%07lld", static_cast<long long>(fraction));
    std::string f = digits;
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  int offsetMinutes = static_cast<int>(offset.count());
  // The sign is taken off first because division and remainder would each carry it: -90 minutes is
  // written as "-01:30".
  char sign = offsetMinutes < 0 ? '-' : '+';
  offsetMinutes = std::abs(offsetMinutes);
  std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", sign, offsetMinutes / 60, offsetMinutes % 60);
  return text + buffer;
}

std::optional<LocalDateTime> LocalDateTime::ParseIso(std::string_view text,
                                                     std::chrono::minutes assumedOffset) {
  std::size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!Digits(text, pos, 4, y) || !Expect(text, pos, '-') || !Digits(text, pos, 2, mo) ||
      !Expect(text, pos, '-') || !Digits(text, pos, 2, d) || !Expect(text, pos, 'T') ||
      !Digits(text, pos, 2, h) || !Expect(text, pos, ':') || !Digits(text, pos, 2, mi) ||
      !Expect(text, pos, ':') || !Digits(text, pos, 2, s))
    return std::nullopt;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // ok() rejects days the month lacks, such as 30 February, before the date is converted to a day
  // count. A leap second written as 60 is refused as well.
  if (y < 1 || !ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

  std::int64_t fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the seventh are consumed but not added, which cuts the value to whole ticks
      // and keeps the number from overflowing.
      if (digits < 7) fraction = fraction * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to ticks: ".25" gives 25, then five multiplications make it
    // 2500000, a quarter of a second.
    for (int i = digits; i < 7; ++i) fraction *= 10;
  }

  std::chrono::minutes offset = assumedOffset;
  if (pos < text.size()) {
    if (text[pos] == 'Z') {
      offset = std::chrono::minutes(0);
      ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
      int sign = text[pos] == '-' ? -1 : 1;
      ++pos;
      int oh = 0, om = 0;
      if (!Digits(text, pos, 2, oh) || !Expect(text, pos, ':') || !Digits(text, pos, 2, om) ||
          oh > 14 || om > 59)
        return std::nullopt;
      // The sign covers hours and minutes together, so "-01:30" is -90 minutes and not -60 plus
      // 30.
      offset = std::chrono::minutes(sign * (oh * 60 + om));
    } else {
      return std::nullopt;
    }
  }
  // Anything left after the offset makes the whole text malformed.
  if (pos != text.size()) return std::nullopt;

  auto local = time_point_cast<Ticks>(sys_days{ymd}) + hours(h) + std::chrono::minutes(mi) +
               seconds(s) + Ticks(fraction);
  // An instant outside years 1 to 9999 in UTC (a date at an end of the calendar with
  // an offset that carries it over) reads as the nearest end, which is how it would
  // be written: a date read and written again then reads the same.
  static const auto kFirst = time_point_cast<Ticks>(sys_days{year{1} / January / 1});
  static const auto kLast = time_point_cast<Ticks>(sys_days{year{10000} / January / 1}) - Ticks(1);
  // Local time minus offset is UTC: 08:00 at +08:00 becomes 00:00. The offset that was read is
  // kept beside the instant.
  return LocalDateTime(std::clamp(local - offset, kFirst, kLast), offset);
}

// Only the instants count, so dates with different offsets can be compared directly.
double SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
  return duration<double>(to.Instant() - from.Instant()).count();
}

namespace engine::json {

bool Codec<LocalDateTime>::Read(const Value& v, LocalDateTime& out, std::string& error) {
  if (!v.is_string()) {
    error = "expected a date string like 2026-01-01T08:00:00+08:00";
    return false;
  }
  // The same offset serves twice: as the assumption for text that names none, and as the one the
  // result is expressed in. On failure out is left untouched.
  auto offset = CurrentOffset();
  auto parsed = LocalDateTime::ParseIso(v.get<std::string>(), offset);
  if (!parsed) {
    error = "\"" + v.get<std::string>() + "\" is not a date like 2026-01-01T08:00:00+08:00";
    return false;
  }
  out = parsed->WithOffset(offset);
  return true;
}

std::optional<std::int32_t> ParseIntKey(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // Rejects an empty name and a lone minus. Ten digits are enough for any int32 and cannot
  // overflow the 64-bit sum.
  if (i == text.size() || text.size() - i > 10) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  // Checked after the sign is applied, since the range is uneven: -2147483648 passes, 2147483648
  // does not.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace engine::json
