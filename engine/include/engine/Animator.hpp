// Key-framed clips on a node and its children, with named triggers and events.
// The clip file format (.anim.json) is described in docs/animation.md.
//
//   animator->SetTrigger("click");     // e.g. plays "Leave" from the current clip
//   animator->Play("Enter");           // restarts a clip directly
//
// An animator advances in the frame's animation step by game time (times its
// speed), after tweens. Re-activating its node (OnEnable) restarts the default
// clip from its start, with its first pose applied at once.
//
// Key-frame events call a method by name on the components of the animator's
// node (see AnimationEvents.hpp); the clips come from a clip file (see
// AnimationClip.hpp).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationClip.hpp"
#include "engine/AnimationEvents.hpp"
#include "engine/Component.hpp"
#include "engine/Json.hpp"
#include "engine/Math.hpp"

namespace engine {

class Node;
class AnimationData;

// Something an alpha track can fade (a sprite's colour, a UI group's opacity).
class AlphaTarget {
 public:
  virtual ~AlphaTarget() = default;
  virtual void ApplyAlpha(float alpha) = 0;
};

class Animator : public Component {
 public:
  float speed = 1;            // negative counts as 0
  bool unscaledTime = false;  // follow unscaled time (runs while the game is paused)

  // Fields: "clips" (resource path of the .anim.json), "speed", "unscaledTime".
  void Fields(FieldVisitor& v) override;

  // The clips by resource path (loaded at once when the node is awake,
  // otherwise when it wakes) or directly.
  void ClipsPath(std::string path);
  const std::string& ClipsPath() const { return clipsPath_; }
  void SetClips(std::shared_ptr<const ClipSet> clips);
  const ClipSet* Clips() const { return clips_.get(); }

  // Restarts a clip from its start.
  void Play(std::string_view clip);
  // Sets a trigger; it stays set until a transition of the current clip uses it.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  // The clip is the current one and has not reached its end (looping clips never do).
  bool IsPlaying(std::string_view clip) const;
  const std::string& CurrentClip() const;
  float ClipTime() const { return time_; }
  // Length of the named clip in seconds; -1 when there is none.
  float ClipLength(std::string_view clip) const;

  // Where the animator stands: its clip, the time in it, whether the clip's start is
  // still to be played or its end has been, and the triggers set. A state taken from one
  // animator and given to another of the same clips plays on as the first would have
  // (a stage resumed after the game was closed).
  struct State {
    std::string clip;
    float time = 0;
    bool fresh = true;
    bool finished = false;
    std::vector<std::string> triggers;
  };
  State GetState() const;
  // Takes the state and applies its pose at once. False (nothing changed) when the clip
  // or a trigger is not one of its clips', or the time lies outside the clip.
  bool SetState(const State& state);

  // One step of `seconds` of the animator's time (before speed); the frame's
  // animation step calls it. Does nothing for 0 seconds.
  void Advance(float seconds);

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Fired {
    const AnimationClip* clip;
    const AnimationEvent* event;
  };
  void Load();
  void Restart();
  void Switch(const AnimationClip* clip);
  void Collect(const AnimationClip& clip, float from, float to, bool inclusive,
               std::vector<Fired>& out) const;
  void ApplyPose(const AnimationClip& clip, float time);
  void ReportOnce(const std::string& key, const std::string& message);

  std::string clipsPath_, loadedPath_;
  std::shared_ptr<const ClipSet> clips_;
  const AnimationClip* clip_ = nullptr;
  float time_ = 0;
  bool fresh_ = true;      // nothing of the clip has played yet (events at 0 still due)
  bool finished_ = false;  // a clip that does not loop has reached its end
  bool posed_ = false;     // the final pose of a finished clip has been applied
  bool posing_ = false;    // a pose is being applied (it may switch the node off and on)
  std::vector<std::string> triggers_;
  std::set<std::string> reported_;
};

}  // namespace engine
