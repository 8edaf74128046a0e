// Lets an animation switch nodes on and off at its key frames:
//   {"time": 0.5, "function": "SetEnable", "arg": "0"}  activates targets[0].
// An index outside `targets` is a mistake in the animation: nothing is
// touched and the mistake is logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Animator.hpp"
#include "engine/Component.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"

class AnimEventHelper : public engine::Component, public engine::AnimationEventReceiver {
 public:
  // Editor field "targets": node paths relative to the template root.
  std::vector<engine::Weak<engine::Node>> targets;

  void SetEnable(std::int32_t index);
  void SetDisable(std::int32_t index);

  // Key-frame events "SetEnable" / "SetDisable" with the index as argument.
  bool OnAnimationEvent(const std::string& function, const std::string& arg) override;
  void Fields(engine::FieldVisitor& v) override;

 private:
  void SetTargetActive(std::int32_t index, bool active, const char* what);
};
