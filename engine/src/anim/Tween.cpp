/*
 * Changes values over time. MoveWorld and Float build a shared state with a step function, hand it
 * to the application's tween system and return a handle to the same state. Each frame with time in
 * it, the system advances the active states, calls their steps with eased progress and runs the
 * completion at the end. Handle and system meet in the active flag: ending a tween clears it, and
 * a later pass drops the entry. A tween whose target or owner is gone ends without its completion.
 */
#include "engine/Tween.hpp"

#include "../world/WorldDraw.hpp"

#include <algorithm>
#include <vector>

#include "engine/Application.hpp"
#include "engine/Node.hpp"
#include "engine/Scene.hpp"

namespace engine {

// Progress is clamped first, and each curve runs from 0 to 1. At t = 0.25 OutQuad gives 0.4375,
// InQuad 0.0625, InOutQuad 0.125 and OutCubic about 0.578.
float ApplyEase(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InQuad:
      return t * t;
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
  }
  return t;
}

namespace detail {

struct TweenState {
  bool active = true;
  double elapsed = 0;
  float duration = 0;
  Ease ease = Ease::OutQuad;
  std::function<void(float)> apply;  // takes the eased progress 0..1
  std::function<void()> complete;
  // Needed beside the weak handle, which is empty both when no target was given and when the
  // target is gone; only the second makes the tween lost.
  bool hasTarget = false;
  Weak<Object> target;
  // An address to compare with in KillOf; it is never followed, as the object may be gone.
  const Object* targetId = nullptr;
  bool hasOwner = false;
  Weak<Object> owner;
  const Object* ownerId = nullptr;

  bool Lost() const { return (hasTarget && !target) || (hasOwner && !owner); }
  // The step at progress p (0..1); false when it failed.
  bool Step(float p) {
    return GuardedCall("tween step", [&] { apply(ApplyEase(ease, p)); });
  }
  // The flag is cleared and the callback moved out before the call, so the completion runs at most
  // once and sees its tween as already ended.
  void Finish() {
    active = false;
    if (complete) {
      auto done = std::move(complete);
      complete = nullptr;
      GuardedCall("tween completion", done);
    }
  }
};

}  // namespace detail

namespace {

using detail::TweenState;

// Ends within this much of the duration count as the end (sums of float frame
// times drift by a few ulps).
constexpr double kEndSlack = 1e-5;

class TweenSystem final : public FrameSystem {
 public:
  // Handles can outlive the system, so their states are marked ended here.
  ~TweenSystem() override {
    for (auto& s : running_) s->active = false;
    for (auto& s : added_) s->active = false;
  }

  // A tween made during a pass waits in added_ and receives its first time on the next pass.
  void Add(std::shared_ptr<TweenState> s) {
    (stepping_ ? added_ : running_).push_back(std::move(s));
  }

  void Tweens(const FrameTime& time) override {
    if (time.delta <= 0) return;  // a time scale of 0 halts every tween
    stepping_ = true;
    // Tweens made during the pass join after it; none is removed during it.
    for (std::size_t i = 0; i < running_.size(); ++i) {
      auto s = running_[i];
      if (!s->active) continue;
      if (s->Lost()) {
        s->active = false;
        continue;
      }
      s->elapsed += time.delta;
      // A duration of 0 is over on the first pass, so the division below is never by zero.
      bool last = s->elapsed >= static_cast<double>(s->duration) - kEndSlack;
      float p = last ? 1.0f : static_cast<float>(s->elapsed / s->duration);
      if (!s->Step(p)) {
        s->active = false;
        continue;
      }
      if (!s->active) continue;  // killed by its own step
      // The step itself may have destroyed the target or owner, and then the completion must not
      // run.
      if (s->Lost()) {
        s->active = false;
        continue;
      }
      if (last) s->Finish();
    }
    stepping_ = false;
    // Drop finished tweens with their callbacks (which may hold handles to them).
    for (auto& s : running_) {
      if (s->active) continue;
      // A callback that captures its own handle owns the state that owns the callback. Erasing the
      // entry would not free such a ring; emptying the functions breaks it.
      s->apply = nullptr;
      s->complete = nullptr;
    }
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](const std::shared_ptr<TweenState>& s) { return !s->active; }),
                   running_.end());
    for (auto& s : added_) running_.push_back(std::move(s));
    added_.clear();
  }

  bool Busy() const override { return ActiveCount() > 0; }

  std::size_t ActiveCount() const {
    std::size_t n = 0;
    for (auto* list : {&running_, &added_})
      for (auto& s : *list)
        if (s->active && !s->Lost()) ++n;
    return n;
  }

  void KillOf(const Object* target, bool complete) {
    // Completing a tween runs callbacks that may add tweens and so move the lists' storage, hence
    // the matches are gathered first. Kill checks the flag again, since one completion may have
    // ended a later match.
    std::vector<std::shared_ptr<TweenState>> hits;
    for (auto* list : {&running_, &added_})
      for (auto& s : *list)
        if (s->active && (s->targetId == target || s->ownerId == target)) hits.push_back(s);
    for (auto& s : hits) TweenHandleAccess::Kill(s, complete);
  }

  struct TweenHandleAccess {
    static void Kill(const std::shared_ptr<TweenState>& s, bool complete);
  };

 private:
  std::vector<std::shared_ptr<TweenState>> running_, added_;
  bool stepping_ = false;
};

void TweenSystem::TweenHandleAccess::Kill(const std::shared_ptr<TweenState>& s, bool complete) {
  if (!s || !s->active) return;
  if (!complete || s->Lost()) {
    s->active = false;
    return;
  }
  // Cleared before the step runs, so a step that kills its own tween returns at once instead of
  // recursing. The completion follows only if the final step succeeded.
  s->active = false;
  if (s->Step(1.0f)) s->Finish();
}

TweenSystem& System(Application& app) {
  if (auto* s = app.FindSystem<TweenSystem>()) return *s;
  auto s = std::make_shared<TweenSystem>();
  TweenSystem* raw = s.get();
  app.AddSystem(std::move(s));
  return *raw;
}

TweenSystem& System() {
  return System(Application::Current());
}

// For queries and kills, which have nothing to do if no system exists and should not create one.
TweenSystem* ExistingSystem() {
  return Application::HasCurrent() ? Application::Current().FindSystem<TweenSystem>() : nullptr;
}

}  // namespace

void world::EnsureTweenSystem(Application& app) {
  System(app);
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> done) {
  // Ignored once the tween has ended; a later call replaces the earlier callback.
  if (state_ && state_->active) state_->complete = std::move(done);
  return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetOwner(Weak<Object> owner) {
  if (state_) {
    state_->hasOwner = true;
    // Read before the handle is moved away on the next line. An empty owner makes the tween lost
    // at once.
    state_->ownerId = owner.Get();
    state_->owner = std::move(owner);
  }
  return *this;
}

void TweenHandle::Kill(bool complete) {
  TweenSystem::TweenHandleAccess::Kill(state_, complete);
}

bool TweenHandle::IsActive() const {
  return state_ && state_->active && !state_->Lost();
}

double TweenHandle::Elapsed() const {
  return state_ ? state_->elapsed : 0;
}

// Shows the value for that time immediately. With duration 2, StartAt(0.5) steps at 0.25. A time
// past the end shows the end value, and the completion is left to the next pass.
TweenHandle& TweenHandle::StartAt(double seconds) {
  if (!IsActive() || !(seconds >= 0)) return *this;
  state_->elapsed = seconds;
  const double p = state_->duration > 0 ? seconds / state_->duration : 1;
  if (!state_->Step(static_cast<float>(std::min(p, 1.0)))) state_->active = false;
  return *this;
}

TweenHandle Tweens::MoveWorld(Weak<Node> node, Vec3 to, float seconds, Ease ease) {
  auto s = std::make_shared<TweenState>();
  s->duration = seconds;
  s->ease = ease;
  Node* n = node.Get();
  if (!n) {
    // Without a node the caller still gets a usable handle, one that has already ended and never
    // enters the system.
    s->active = false;
    return TweenHandle(s);
  }
  Vec3 from = n->Position();
  s->hasTarget = true;
  s->target = Weak<Object>(n);
  s->targetId = n;
  s->apply = [node, from, to](float p) {
    // The end uses `to` itself, so blending cannot leave the node a rounding error away.
    if (Node* target = node.Get()) target->Position(p >= 1 ? to : Vec3::Lerp(from, to, p));
  };
  System().Add(s);
  return TweenHandle(s);
}

// Has no target to lose, so it runs to its end unless it is killed, its step fails or an owner set
// on the handle goes away.
TweenHandle Tweens::Float(float from, float to, float seconds, std::function<void(float)> step,
                          Ease ease) {
  auto s = std::make_shared<TweenState>();
  s->duration = seconds;
  s->ease = ease;
  s->apply = [from, to, step = std::move(step)](float p) {
    if (step) step(p >= 1 ? to : from + (to - from) * p);
  };
  System().Add(s);
  return TweenHandle(s);
}

void Tweens::KillOf(const Object* target, bool complete) {
  // Tweens without a target or owner carry null there, so a null argument would match them all.
  if (!target) return;
  if (auto* s = ExistingSystem()) s->KillOf(target, complete);
}

std::size_t Tweens::ActiveCount() {
  auto* s = ExistingSystem();
  return s ? s->ActiveCount() : 0;
}

}  // namespace engine
