// Tweens: a node's world position or a float, animated over a duration.
//
//   engine::Tweens::MoveWorld(node, target, 0.2f).OnComplete([this] { Landed(); });
//   auto fade = engine::Tweens::Float(0, 1, 0.5f, [this](float v) { volume = v; },
//                                     engine::Ease::Linear);
//   fade.Kill();  // stops it where it is; no completion
//
// Tweens advance in the frame's tween step by the frame's game time, so a time
// scale of 0 halts them. A tween made during a frame takes its first step in
// that frame's tween step (made inside the tween step: in the next frame's).
// At the end of the duration the last step sets the end value exactly, and the
// completion callback runs after it. A tween whose target node (or owner) is
// destroyed ends silently, without completion. A step or completion callback
// that throws is logged and ends its tween.
#pragma once

#include <functional>
#include <memory>

#include "engine/Math.hpp"
#include "engine/Object.hpp"

namespace engine {

class Node;

enum class Ease {
  Linear,
  OutQuad,  // the default: fast start, gentle arrival
  InQuad,
  InOutQuad,
  OutCubic,
};
// Eased progress for t in 0..1 (t is clamped).
float ApplyEase(Ease ease, float t);

namespace detail {
struct TweenState;
}

class TweenHandle {
 public:
  TweenHandle() = default;
  // Runs once after the final step; replaces an earlier one.
  TweenHandle& OnComplete(std::function<void()> done);
  TweenHandle& SetEase(Ease ease);
  // Ends the tween silently once `owner` is destroyed (for float tweens whose
  // step writes into a node or component).
  TweenHandle& SetOwner(Weak<Object> owner);
  // Stops the tween. With complete, it first jumps to the end value and runs
  // the completion callback, as if its time had run out.
  void Kill(bool complete = false);
  // True until the tween completes, is killed or loses its target.
  bool IsActive() const;
  // Seconds of its duration the tween has run.
  double Elapsed() const;
  // Puts the tween `seconds` into its duration at once, its value set for that point,
  // and goes on from there (a saved motion carried on). Nothing once it has ended.
  TweenHandle& StartAt(double seconds);
  bool operator==(const TweenHandle&) const = default;

 private:
  friend class Tweens;
  explicit TweenHandle(std::shared_ptr<detail::TweenState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::TweenState> state_;
};

class Tweens {
 public:
  // Moves the node's world position from where it is now to `to`.
  static TweenHandle MoveWorld(Weak<Node> node, Vec3 to, float seconds, Ease ease = Ease::OutQuad);
  // Calls step with values from `from` to `to`.
  static TweenHandle Float(float from, float to, float seconds, std::function<void(float)> step,
                           Ease ease = Ease::OutQuad);
  // Kills every tween moving this node or owned by this object.
  static void KillOf(const Object* target, bool complete = false);
  // Tweens running on the current application.
  static std::size_t ActiveCount();
};

}  // namespace engine
