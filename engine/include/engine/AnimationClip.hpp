// Animation clips as read from a clip file (.anim.json, described in
// docs/animation.md): tracks of key frames, events, triggers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.hpp"

namespace engine {

enum class TrackProperty { Position, Scale, Alpha, Active, Field };

struct AnimationTrack {
  static constexpr int kMaxWidth = 4;  // numbers per key at most

  std::string path;  // child path below the animator's node; "" is the node itself
  TrackProperty property = TrackProperty::Position;
  std::string component, field;  // for Field: "Type.field"
  int width = 1;                 // numbers per key
  bool boolean = false;          // values are true/false (held, not blended)
  std::string where;             // place in the file, for messages
  std::vector<float> times;
  std::vector<float> values;  // width numbers per key
  // Values at a time: linear between keys, held before the first and after the last.
  void Sample(float time, float* out) const;
};

struct AnimationEvent {
  float time = 0;
  std::string function;
  std::string arg;
};

struct AnimationClip {
  std::string name;
  float duration = 0;
  bool loop = false;
  std::string next;  // clip played when this one ends (not looping)
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;  // in time order
};

struct AnimationTrigger {
  std::string name;
  std::string to;
  std::vector<std::string> from;  // empty: from any clip
};

class ClipSet {
 public:
  // Reads a clip file; problems go to `issues` with their place, and what
  // could be read is kept.
  static std::shared_ptr<ClipSet> Parse(const json::Value& value, std::vector<json::Issue>* issues);

  std::string file;  // for messages
  std::vector<AnimationClip> clips;
  std::string defaultClip;
  std::vector<AnimationTrigger> triggers;

  const AnimationClip* Find(std::string_view name) const;
  bool HasTrigger(std::string_view name) const;
};

}  // namespace engine
