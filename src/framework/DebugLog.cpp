/*
 * Holds one process-wide writer in a function-local static, so it exists on first use whatever the
 * order of static initialization; Error drops lines while it is empty.
 */
#include "framework/DebugLog.hpp"

#include <utility>

namespace net::quillfen::debuglog {

namespace {
std::function<void(std::string_view)>& Writer() {
  static std::function<void(std::string_view)> writer;
  return writer;
}
}  // namespace

void SetErrorWriter(std::function<void(std::string_view)> writer) {
  Writer() = std::move(writer);
}

void Error(std::string_view line) {
  if (auto& writer = Writer()) writer(line);
}

}  // namespace net::quillfen::debuglog
