// Debug helpers: an error log that writes only in debug mode (setting IsDebugMode),
// a plain log, and running an action whose failure is logged instead of thrown.
#pragma once

#include <functional>
#include <string_view>

#include "framework/SingletonBase.hpp"

class DebugTools : public net::quillfen::SingletonBase<DebugTools> {
 public:
  // An error line, written only while GameSettingTools' IsDebugMode is true.
  void LogError(std::string_view msg);
  // A plain line, always written.
  void Log(std::string_view msg);
  // Runs `run`; a failure it raises is written to the error log and goes no further.
  void RunWithDebug(const std::function<void()>& run);

 private:
  friend class net::quillfen::SingletonBase<DebugTools>;
  DebugTools() = default;
};
