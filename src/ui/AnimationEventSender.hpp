// Relays key-frame events of an animation to the event center: the event
//   {"time": 0.8, "function": "AnimationStep", "arg": "CarLeaveFinished"}
// publishes "CarLeaveFinished" without payload. A call without a key is ignored.
#pragma once

#include <string>
#include <string_view>

#include "engine/Animator.hpp"
#include "engine/Component.hpp"

class AnimationEventSender : public engine::Component, public engine::AnimationEventReceiver {
 public:
  void AnimationStep(std::string_view Key);

  bool OnAnimationEvent(const std::string& function, const std::string& arg) override;
};
