/*
 * Turns an animation's key-frame events into switching target nodes on or off. OnAnimationEvent
 * parses the index, and both public setters end in SetTargetActive, which checks it.
 */
#include "ui/AnimEventHelper.hpp"

#include <charconv>

#include "engine/Fields.hpp"
#include "engine/Log.hpp"

void AnimEventHelper::SetEnable(std::int32_t index) {
  SetTargetActive(index, true, "SetEnable");
}

void AnimEventHelper::SetDisable(std::int32_t index) {
  SetTargetActive(index, false, "SetDisable");
}

void AnimEventHelper::SetTargetActive(std::int32_t index, bool active, const char* what) {
  const std::string place = std::string("AnimEventHelper.") + what + "(" + std::to_string(index) +
                            ") on " + (GetNode() ? GetNode()->Name() : std::string("?"));
  // The sign is tested before the cast, since -1 as a size_t would be a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= targets.size()) {
    engine::log::Error(place + ": no such target (" + std::to_string(targets.size()) + " targets)");
    return;
  }
  if (auto* node = targets[static_cast<std::size_t>(index)].Get())
    node->SetActive(active);
  else
    engine::log::Error(place + ": the target is not set or is gone");
}

bool AnimEventHelper::OnAnimationEvent(const std::string& function, const std::string& arg) {
  if (function != "SetEnable" && function != "SetDisable") return false;
  std::int32_t index = 0;
  auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), index);
  // The whole text must be a number: "2x" stops parsing early and an empty text gives an error.
  if (error != std::errc() || end != arg.data() + arg.size()) {
    engine::log::Error("AnimEventHelper." + function + ": \"" + arg + "\" is not a target index");
    // The event was meant for this component, so it counts as handled even though its argument is
    // unusable.
    return true;
  }
  if (function == "SetEnable")
    SetEnable(index);
  else
    SetDisable(index);
  return true;
}

void AnimEventHelper::Fields(engine::FieldVisitor& v) {
  v("targets", targets);
}
