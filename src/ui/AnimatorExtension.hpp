// Clip-length lookup on an animator.
#pragma once

#include <string_view>

#include "engine/Animator.hpp"

class AnimatorExtension {
 public:
  AnimatorExtension() = delete;

  // Length in seconds of the first clip named `name` in the animator's clip
  // set; -1 when there is none (or no animator, or no clips).
  static float GetAnimationLength(const engine::Animator* animator, std::string_view name);
};
