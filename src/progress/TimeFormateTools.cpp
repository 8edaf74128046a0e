/*
 * Formats a duration by converting it to seconds, then splitting off hours and minutes as maxIndex
 * asks. Each call clears and refills one shared string and returns a copy of it, so earlier
 * results stay valid but calls must not overlap across threads.
 */
#include "progress/TimeFormateTools.hpp"

namespace net::quillfen {

namespace {

double ToSeconds(double time, TimeUnit unit) {
  switch (unit) {
    case TimeUnit::MilliSecond:
      return time / 1000;
    case TimeUnit::Second:
      return time;
    case TimeUnit::Minute:
      return time * 60;
    case TimeUnit::Hour:
      return time * 60 * 60;
    case TimeUnit::Day:
      return time * 60 * 60 * 24;
    default:
      // An unlisted unit counts as zero time.
      return 0;
  }
}

}  // namespace

std::string TimeFormateTools::FormateTime(double time, TimeUnit timeUnit, std::int32_t maxIndex) {
  builder.clear();
  double t = ToSeconds(time, timeUnit);
  auto seconds = [this](double r, std::int64_t m) {
    auto s = static_cast<std::int64_t>(r - static_cast<double>(m * 60));
    if (s < 10) builder += '0';
    builder += std::to_string(s);
  };
  // With 3725 seconds, h is 1, r is 125 and m is 2, leaving 5 seconds: "1:02:05".
  if (maxIndex == 3) {
    auto h = static_cast<std::int64_t>(t / 3600);
    builder += std::to_string(h);
    builder += ':';
    double r = t - static_cast<double>(h * 3600);
    auto whole = static_cast<std::int64_t>(r);
    std::int64_t m = whole / 60;
    // Below 600 seconds the minutes have one digit and need the zero.
    if (whole < 600) builder += '0';
    builder += std::to_string(m);
    builder += ':';
    seconds(r, m);
  } else if (maxIndex == 2) {
    auto whole = static_cast<std::int64_t>(t);
    std::int64_t m = whole / 60;
    if (whole < 600) builder += '0';
    builder += std::to_string(m);
    builder += ':';
    seconds(t, m);
  } else if (maxIndex == 1) {
    builder += std::to_string(static_cast<std::int64_t>(t));
  }
  return builder;
}

}  // namespace net::quillfen
