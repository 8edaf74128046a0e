// The timed reward: gold accrues at the profit of the player's level per second since
// the last collection, for at most `maxHour` hours, and is offered once `showLimit`
// minutes have passed. Every `checkSpan` seconds it publishes "ReFlashTimeReword".
#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"

class TimeRewordCtl : public engine::Component {
 public:
  std::int32_t maxHour = 2;    // cap of the elapsed time, hours
  std::int32_t showLimit = 5;  // minutes before the reward is offered
  float checkSpan = 1;         // seconds between refresh events
  float currentTime = 0;       // seconds to the next refresh event; -1 forces one

  // The live controller, or null.
  static TimeRewordCtl* Instance() { return instance.Get(); }
  // The live controller; one is made on a node of its own when the scene has none.
  static TimeRewordCtl& Ensure();

  // Whether the reward is offered now, and the elapsed-time text to show ("0:05:00").
  bool GetTime(std::string& timeStr) const;
  // The gold collectable now.
  std::int64_t GetTimeRewordValue() const;
  // Seconds since the period began; 0 when the clock shows an earlier time.
  double ElapsedSeconds() const;

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  static inline engine::Weak<TimeRewordCtl> instance;
};
