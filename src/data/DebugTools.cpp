/*
 * Guards diagnostic calls: LogError passes through the debug-mode setting, while RunWithDebug
 * keeps exceptions from reaching its caller.
 */
#include "data/DebugTools.hpp"

#include <exception>
#include <string>

#include "data/GameSettingTools.hpp"
#include "engine/Log.hpp"

void DebugTools::LogError(std::string_view msg) {
  if (GameSettingTools::Instance().IsDebugMode()) engine::log::Error(msg);
}

void DebugTools::Log(std::string_view msg) {
  engine::log::Info(msg);
}

void DebugTools::RunWithDebug(const std::function<void()>& run) {
  // Calling an empty std::function would throw std::bad_function_call, so nothing to run ends
  // quietly, with no log line.
  if (!run) return;
  try {
    run();
  } catch (const std::exception& e) {
    // Goes straight to the engine log rather than through LogError, so a failure is recorded
    // outside debug mode too.
    engine::log::Error(std::string("RunWithDebug: ") + e.what());
  } catch (...) {
    engine::log::Error("RunWithDebug: unknown failure");
  }
}
