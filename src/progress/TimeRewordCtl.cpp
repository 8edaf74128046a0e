#include "progress/TimeRewordCtl.hpp"

#include <algorithm>

#include "engine/Application.hpp"
#include "engine/Fields.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "progress/PlayerDataCtl.hpp"
#include "progress/TimeFormateTools.hpp"
#include "progress/TimeTools.hpp"

TimeRewordCtl& TimeRewordCtl::Ensure() {
  if (auto* live = Instance()) return *live;
  auto* node = engine::Node::Create("TimeRewordCtl");
  return *node->AddComponent<TimeRewordCtl>();
}

void TimeRewordCtl::Fields(engine::FieldVisitor& v) {
  v("maxHour", maxHour);
  v("showLimit", showLimit);
  v("checkSpan", checkSpan);
}

void TimeRewordCtl::OnWake() {
  instance = engine::Weak<TimeRewordCtl>(this);
}

void TimeRewordCtl::OnDestroy() {
  if (instance.Get() == this) instance.Reset();
}

double TimeRewordCtl::ElapsedSeconds() const {
  // A collection in the future (made while the device clock was ahead, or the clock
  // set back since) counts as made now: the reward never turns negative, and the
  // button is not locked for as long as the clock was wrong.
  auto& player = PlayerDataCtl::Instance();
  double elapsed = TimeTools::Instance().SecondsSince(player.GetLastGetTimeRewordTime());
  if (elapsed >= 0) return elapsed;
  player.GetLastGetTimeReword();
  return 0;
}

bool TimeRewordCtl::GetTime(std::string& timeStr) const {
  double elapsed = ElapsedSeconds();
  if (elapsed / 60.0 < showLimit) {
    timeStr.clear();
    return false;
  }
  timeStr = net::quillfen::TimeFormateTools::Instance().FormateTime(
      std::min(elapsed, maxHour * 3600.0), net::quillfen::TimeUnit::Second, 3);
  return true;
}

std::int64_t TimeRewordCtl::GetTimeRewordValue() const {
  double s = std::min(ElapsedSeconds(), maxHour * 3600.0);
  const UserLevel* level = PlayerDataCtl::Instance().GetUserLevelItemByLevel();
  double profit = level ? static_cast<double>(level->profit) : 0.0;
  return static_cast<std::int64_t>(s * profit);
}

void TimeRewordCtl::OnUpdate() {
  if (currentTime <= 0) {
    net::quillfen::EventCenter::Instance().EventTrigger(net::quillfen::EventKey::ReFlashTimeReword);
    currentTime = checkSpan;
  } else {
    currentTime -= engine::Time().delta;
  }
}
