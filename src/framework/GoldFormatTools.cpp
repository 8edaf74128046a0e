/*
 * Shortens a count by testing rising thresholds and returning at the first that fits, so the order
 * of the tests matters: each branch relies on the earlier ones having taken the smaller counts.
 */
#include "framework/GoldFormatTools.hpp"

#include <cstdio>

namespace net::quillfen {

namespace {

// Fixed-point text with exactly two digits after the point, rounded.
std::string TwoDecimals(float value, const char* letter) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f%s", static_cast<double>(value), letter);
  return buffer;
}

}  // namespace

std::string GoldFormatTools::GetNumberFormat(std::int64_t count) const {
  const float f = static_cast<float>(count);
  if (count <= 99'999) return std::to_string(count);
  // 123,456 is scaled to 123.456 and prints as "123.46K".
  if (count <= 999'999) return TwoDecimals(f / 1e3f, "K");
  if (f < 1e9f) return TwoDecimals(f / 1e6f, "M");
  if (f < 1e12f) return TwoDecimals(f / 1e9f, "B");
  if (f < 1e15f) return TwoDecimals(f / 1e12f, "T");
  if (count <= 999'999'999'999'999'999) return TwoDecimals(f / 1e15f, "P");
  return TwoDecimals(f / 1e18f, "E");
}

}  // namespace net::quillfen
