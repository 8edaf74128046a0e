/*
 * Keeps one process-wide list of reset callbacks, run in registration order, and turns a type's
 * mangled name into a dotted one.
 */
#include "framework/SingletonBase.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace net::quillfen {
namespace {
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

void SingletonRegistry::Register(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void SingletonRegistry::ResetAll() {
  // The list survives a reset because SingletonBase registers each type only once per process.
  for (auto& r : Resets()) r();
}

std::string QualifiedTypeName(const std::type_info& type) {
  int status = 0;
  // The buffer comes from malloc, hence the free below, which accepts null when demangling fails.
  char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && raw ? raw : type.name();
  std::free(raw);
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Skipping the second colon turns "a::b" into "a.b".
    if (name.compare(i, 2, "::") == 0) {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace net::quillfen
