// The local clock the game stores in its save files, read from the engine's platform
// (virtual on the headless platform, so tests can move it).
#pragma once

#include "framework/SingletonBase.hpp"
#include "progress/SaveTypes.hpp"

class TimeTools : public net::quillfen::SingletonBase<TimeTools> {
 public:
  // The current local time.
  LocalDateTime Now() const { return LocalDateTime::Now(); }
  // Seconds from `since` until now; negative when the clock was set back before it.
  double SecondsSince(const LocalDateTime& since) const { return SecondsBetween(since, Now()); }

 private:
  friend class net::quillfen::SingletonBase<TimeTools>;
  TimeTools() = default;
};
