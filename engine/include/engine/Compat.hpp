// What the standard libraries of our toolchains do not all have yet. The web build's
// library has coroutines only under std::experimental and no to_chars for floats.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif

namespace engine {

// The shortest text of `value` that reads back as the same float, as std::to_chars
// writes it. Returns the end of the text, or nullptr when it does not fit.
inline char* ShortestFloatText(char* first, char* last, float value) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  for (int digits = 1; digits <= 9; ++digits) {
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (n <= 0 || n >= static_cast<int>(sizeof buffer)) return nullptr;
    if (std::strtof(buffer, nullptr) != value && digits < 9) continue;
    if (n > last - first) return nullptr;
    for (int i = 0; i < n; ++i) first[i] = buffer[i];
    return first + n;
  }
  return nullptr;
#else
  auto result = std::to_chars(first, last, value);
  return result.ec == std::errc() ? result.ptr : nullptr;
#endif
}

}  // namespace engine
