/*
 * Forwards "AnimationStep" key-frame events to the event center, using the argument as event key;
 * other functions are reported as unhandled.
 */
#include "ui/AnimationEventSender.hpp"

#include "framework/EventCenter.hpp"

void AnimationEventSender::AnimationStep(std::string_view Key) {
  if (Key.empty()) return;
  net::quillfen::EventCenter::Instance().EventTrigger(Key);
}

bool AnimationEventSender::OnAnimationEvent(const std::string& function, const std::string& arg) {
  if (function != "AnimationStep") return false;
  AnimationStep(arg);
  return true;
}
