/*
 * Finds a clip's duration by a linear search through the animator's clips, matching the name
 * exactly.
 */
#include "ui/AnimatorExtension.hpp"

float AnimatorExtension::GetAnimationLength(const engine::Animator* animator,
                                            std::string_view name) {
  if (!animator || !animator->Clips()) return -1;
  for (const auto& clip : animator->Clips()->clips)
    if (clip.name == name) return clip.duration;
  return -1;
}
