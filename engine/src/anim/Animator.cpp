/*
 * Plays clips on a node and its descendants. A frame system walks the enabled animators once per
 * frame; Advance then takes a waiting trigger, moves the clip time, writes the sampled pose and
 * only after that delivers the events it passed, so handlers meet a node that is already posed.
 * Clips come from a path, through a cache shared between animators, or are handed over with
 * SetClips. Changing clips goes through Switch, whose flags decide what the next step fires and
 * writes. Problems found while playing are logged once per animator and key, not every frame.
 */
#include "engine/Animator.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "../world/WorldDraw.hpp"
#include "engine/Application.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Resources.hpp"
#include "engine/Scene.hpp"

namespace engine {

// ---- the frame system ----

namespace {

// Holds weak handles, so it never keeps an animator alive. An entry whose animator is gone is
// passed over and swept out at the next Remove.
class AnimatorSystem final : public FrameSystem {
 public:
  void Add(Animator* a) { list_.emplace_back(a); }
  void Remove(Animator* a) {
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [a](const Weak<Animator>& w) { return !w || w.Get() == a; }),
                list_.end());
  }
  void Animation(const FrameTime& time) override {
    auto snapshot = list_;  // events may switch animators on and off
    for (auto& w : snapshot) {
      Animator* a = w.Get();
      // The copy may still name an animator that an earlier one's events destroyed or switched
      // off, so each is checked just before its step. One switched on during the pass gets its
      // first step next frame.
      if (!a || !a->IsActiveAndEnabled()) continue;
      float dt = a->unscaledTime ? time.unscaledDelta : time.delta;
      GuardedCall(a->TypeName(), "step", [&] { a->Advance(dt); });
    }
  }
  bool Busy() const override {
    // Asking each animator about its own current clip is true until that clip finishes. A looping
    // clip never finishes, so it keeps the system busy for as long as it is enabled.
    for (auto& w : list_)
      if (Animator* a = w.Get(); a && a->IsActiveAndEnabled() && a->IsPlaying(a->CurrentClip()))
        return true;
    return false;
  }

 private:
  std::vector<Weak<Animator>> list_;
};

AnimatorSystem* FindAnimatorSystem() {
  return Application::HasCurrent() ? Application::Current().FindSystem<AnimatorSystem>() : nullptr;
}

// The file name used in messages: relative to the resource root where that can be worked out, else
// the file as stored, else the resource's path.
std::string FileShown(const AnimationData& data) {
  std::string file = data.File().generic_string();
  if (Application::HasCurrent() && data.File().is_absolute()) {
    // With an error code the call reports failure instead of throwing, and the name then stays
    // absolute.
    std::error_code ec;
    auto rel =
        std::filesystem::relative(data.File(), Application::Current().Resources().Root(), ec);
    if (!ec && !rel.empty()) file = rel.generic_string();
  }
  return file.empty() ? data.Path() : file;
}

// Parsed clip files, shared by every animator using them; parse problems are
// reported once per loaded file.
std::shared_ptr<const ClipSet> ParseCached(const std::shared_ptr<AnimationData>& data) {
  // The weak pointer lets the resource go when nobody else uses it; the parsed clips live until
  // the entry is erased or their last animator drops them.
  struct Entry {
    std::weak_ptr<AnimationData> data;
    std::shared_ptr<const ClipSet> clips;
  };
  static std::map<const AnimationData*, Entry> cache;
  // Dead entries must go before the lookup. The key is a bare address, and new data allocated
  // where old data lay would otherwise be given the old clips.
  for (auto it = cache.begin(); it != cache.end();)
    it = it->second.data.expired() ? cache.erase(it) : std::next(it);
  if (auto it = cache.find(data.get()); it != cache.end()) return it->second.clips;
  std::vector<json::Issue> issues;
  auto set = ClipSet::Parse(data->Value(), &issues);
  set->file = FileShown(*data);
  if (!issues.empty()) {
    std::string text = json::FormatIssues(issues, set->file);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    log::Error(text);
  }
  cache[data.get()] = {data, set};
  return set;
}

// Accepts the full type name or its tail after a "::". For "game::ui::Fader" both "Fader" and
// "ui::Fader" match, while "ader" does not. The size test also keeps the subtractions from going
// below zero.
bool TypeMatches(const Component& c, const std::string& name) {
  const std::string& t = c.TypeName();
  if (t == name) return true;
  return t.size() > name.size() + 2 && t.compare(t.size() - name.size(), name.size(), name) == 0 &&
         t.compare(t.size() - name.size() - 2, 2, "::") == 0;
}

// Slack for sums of frame times that should land exactly on a clip's end.
constexpr float kEndSlack = 1e-5f;
constexpr int kMaxHops = 16;   // clip changes through "next" in one step
constexpr int kMaxWraps = 64;  // loops of a looping clip in one step that still fire events

}  // namespace

// ---- the component ----

void Animator::Fields(FieldVisitor& v) {
  v("clips", clipsPath_);
  v("speed", speed);
  v("unscaledTime", unscaledTime);
}

void Animator::OnWake() {
  Load();
}

void world::EnsureAnimatorSystem(Application& app) {
  if (!app.FindSystem<AnimatorSystem>()) app.AddSystem(std::make_shared<AnimatorSystem>());
}

// Every enable starts over from the default clip with no triggers set; nothing of the earlier
// playback is resumed.
void Animator::OnEnable() {
  if (Application::HasCurrent()) {
    Application& app = Application::Current();
    world::EnsureAnimatorSystem(app);
    app.FindSystem<AnimatorSystem>()->Add(this);
  }
  Restart();
}

void Animator::OnDisable() {
  if (auto* s = FindAnimatorSystem()) s->Remove(this);
}

void Animator::Load() {
  loadedPath_ = clipsPath_;
  // clip_ points into the set held by clips_, so it is cleared before that set can be replaced.
  clip_ = nullptr;
  // An empty path returns without touching clips_, which lets a set given through SetClips before
  // waking survive OnWake.
  if (clipsPath_.empty() || !Application::HasCurrent()) return;
  auto data = Application::Current().Resources().Load<AnimationData>(clipsPath_);
  if (!data) {
    clips_.reset();
    log::Error(world::NodePath(GetNode()) + ": Animator.clips: no animation \"" + clipsPath_ +
               "\" (or it could not be read)");
    return;
  }
  clips_ = ParseCached(data);
}

void Animator::ClipsPath(std::string path) {
  clipsPath_ = std::move(path);
  // Before waking only the path is stored; OnWake does the loading.
  if (!HasWoken()) return;
  Load();
  if (IsActiveAndEnabled()) Restart();
}

void Animator::SetClips(std::shared_ptr<const ClipSet> clips) {
  clips_ = std::move(clips);
  // Both paths are emptied so that a later Load leaves the given set in place. The reported keys
  // are cleared as well, since the same key may mean a new problem in the new set.
  clipsPath_ = loadedPath_ = {};
  clip_ = nullptr;
  reported_.clear();
  if (IsActiveAndEnabled()) Restart();
}

void Animator::Restart() {
  triggers_.clear();
  clip_ = nullptr;
  if (!clips_) return;
  const AnimationClip* c = clips_->Find(clips_->defaultClip);
  // A default that is missing from the set falls back to the first clip. An empty set ends in
  // Switch(nullptr), which leaves the animator without a clip.
  if (!c && !clips_->clips.empty()) c = &clips_->clips.front();
  Switch(c);
  // Shows the start of the clip at once instead of waiting for the next step. It is left out when
  // Restart is reached from inside ApplyPose.
  if (clip_ && !posing_) ApplyPose(*clip_, 0);
}

// Only sets the playback state and writes no pose. fresh_ lets the first step fire events at time
// 0, and clearing posed_ allows a later end pose to be written.
void Animator::Switch(const AnimationClip* clip) {
  clip_ = clip;
  time_ = 0;
  fresh_ = true;
  finished_ = false;
  posed_ = false;
}

// Starts the clip from 0 even when it is already playing. An unknown name is reported and leaves
// the current clip running; set triggers stay set in both cases.
void Animator::Play(std::string_view name) {
  const AnimationClip* c = clips_ ? clips_->Find(name) : nullptr;
  if (!c) {
    ReportOnce("play:" + std::string(name),
               world::NodePath(GetNode()) + ": Animator: no clip \"" + std::string(name) + "\"" +
                   (clips_ ? " in " + clips_->file : std::string(" (no clips loaded)")));
    return;
  }
  Switch(c);
}

void Animator::SetTrigger(std::string_view name) {
  // Names can be checked only against loaded clips. Without any, the trigger is stored as it is
  // and simply waits.
  if (clips_ && !clips_->HasTrigger(name)) {
    ReportOnce("trigger:" + std::string(name), world::NodePath(GetNode()) +
                                                   ": Animator: no trigger \"" + std::string(name) +
                                                   "\" in " + clips_->file);
    return;
  }
  // Each name is held once, in the order first set, and Advance tries them in that order.
  if (!IsTriggerSet(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) {
  triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), name), triggers_.end());
}

bool Animator::IsTriggerSet(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

bool Animator::IsPlaying(std::string_view clip) const {
  return clip_ && clip_->name == clip && !finished_;
}

const std::string& Animator::CurrentClip() const {
  // Gives the returned reference something lasting to refer to when there is no clip.
  static const std::string none;
  return clip_ ? clip_->name : none;
}

float Animator::ClipLength(std::string_view clip) const {
  const AnimationClip* c = clips_ ? clips_->Find(clip) : nullptr;
  return c ? c->duration : -1.0f;
}

Animator::State Animator::GetState() const {
  State s;
  s.clip = CurrentClip();
  s.time = time_;
  s.fresh = fresh_;
  s.finished = finished_;
  s.triggers = triggers_;
  return s;
}

bool Animator::SetState(const State& state) {
  const AnimationClip* c = clips_ ? clips_->Find(state.clip) : nullptr;
  // All checks come before the first change, so a false return leaves the animator as it was. The
  // negated comparison also turns away a time that is not a number.
  if (!c || !(state.time >= 0) || state.time > c->duration + kEndSlack) return false;
  for (auto& trigger : state.triggers)
    if (!clips_->HasTrigger(trigger)) return false;
  Switch(c);
  time_ = state.time;
  fresh_ = state.fresh;
  finished_ = state.finished;
  triggers_ = state.triggers;
  if (!posing_) {
    ApplyPose(*clip_, time_);
    // A finished clip has just had its end pose written, so Advance need not write it again.
    posed_ = finished_;
  }
  return true;
}

// Takes events after `from` up to and including `to`; `inclusive` adds those exactly at `from`.
// Steps 0.1 to 0.2 and 0.2 to 0.3 thus fire an event at 0.2 once, in the first.
void Animator::Collect(const AnimationClip& clip, float from, float to, bool inclusive,
                       std::vector<Fired>& out) const {
  for (auto& e : clip.events)
    if ((inclusive ? e.time >= from : e.time > from) && e.time <= to) out.push_back({&clip, &e});
}

void Animator::Advance(float seconds) {
  // Nothing happens while time stands still, so triggers wait too. A delta that is not a number
  // also stops here.
  if (!(seconds > 0) || !clips_) return;
  auto keep = clips_;  // event handlers may swap the clips
  // Triggers: the first set one that the current clip may take switches clips.
  for (std::size_t i = 0; i < triggers_.size(); ++i) {
    bool used = false;
    for (auto& rule : clips_->triggers) {
      if (rule.name != triggers_[i]) continue;
      // A rule with an empty `from` list applies in any state, even with no clip; otherwise the
      // current clip must be listed.
      if (!rule.from.empty() &&
          (!clip_ || std::find(rule.from.begin(), rule.from.end(), clip_->name) == rule.from.end()))
        continue;
      // A rule whose target clip does not exist is passed over, and later rules of the same name
      // still get their turn.
      if (const AnimationClip* to = clips_->Find(rule.to)) {
        Switch(to);
        used = true;
        break;
      }
    }
    if (used) {
      // At most one trigger is used per step. Those that no rule can take now stay set until a
      // clip accepts them.
      triggers_.erase(triggers_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (!clip_) return;

  // These entries point into the clip set that `keep` holds, which is why they stay valid until
  // delivery.
  std::vector<Fired> fired;
  // A negative speed counts as 0, so clips never run backwards. At speed 0 triggers still switch
  // clips, and a fresh clip still fires its events at time 0.
  float remaining = seconds * std::max(speed, 0.0f);
  int hops = 0;
  while (!finished_) {
    const AnimationClip& c = *clip_;
    bool inclusive = fresh_;
    fresh_ = false;
    float end = time_ + remaining;
    if (c.loop) {
      float from = time_;
      int wraps = 0;
      // With duration 1, time 0.75 and 0.5 to go, end is 1.25: events after 0.75 up to 1 are
      // taken, end becomes 0.25, and the last Collect takes those from 0 to 0.25, both ends
      // included.
      while (end >= c.duration - kEndSlack) {
        if (wraps++ < kMaxWraps) Collect(c, from, c.duration, inclusive, fired);
        end = std::max(0.0f, end - c.duration);
        from = 0;
        inclusive = true;
        // After 64 wraps the remainder is found in one go, so a huge step does bounded work;
        // events of the loops skipped this way do not fire.
        if (wraps >= kMaxWraps) end = std::fmod(end, c.duration);
      }
      Collect(c, from, end, inclusive, fired);
      time_ = end;
      break;
    }
    if (end < c.duration - kEndSlack) {
      Collect(c, time_, end, inclusive, fired);
      time_ = end;
      break;
    }
    Collect(c, time_, c.duration, inclusive, fired);
    // Time left over goes to the next clip. With duration 0.5, time 0.4 and 0.3 to go, end is 0.7
    // and the next clip starts with 0.2 to spend.
    remaining = std::max(0.0f, end - c.duration);
    time_ = c.duration;
    finished_ = true;
    const AnimationClip* next = c.next.empty() ? nullptr : clips_->Find(c.next);
    if (!next) break;
    // Nodes that the next clip has no track for would otherwise stop short of their final values.
    ApplyPose(c, c.duration);  // its end pose, before the next clip takes over
    Switch(next);
    if (++hops >= kMaxHops) break;  // the rest of the chain continues next frame
  }
  // A finished clip writes its end pose once and then leaves the nodes alone, so other code can
  // move them.
  if (!(finished_ && posed_)) {
    ApplyPose(*clip_, time_);
    if (finished_) posed_ = true;
  }
  Node* node = GetNode();
  for (auto& f : fired) {
    // Any handler may destroy the node, so this is asked before each event, and the remaining ones
    // are then dropped.
    if (!node || node->IsDestroyed()) break;
    int handled = EventMethods::Deliver(*node, f.event->function, f.event->arg);
    if (handled == 0)
      ReportOnce("event:" + f.event->function, world::NodePath(node) + ": animation event \"" +
                                                   f.event->function + "\" of clip \"" +
                                                   f.clip->name + "\" in " + keep->file +
                                                   ": no component on the node handles it");
  }
}

void Animator::ApplyPose(const AnimationClip& clip, float time) {
  Node* self = GetNode();
  // Setting fields or switching nodes can lead back here; the flag makes such a nested call do
  // nothing.
  if (!self || posing_) return;
  posing_ = true;
  // Clears the flag on every way out, exceptions included. Left set, it would block all later
  // poses.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{posing_};
  const std::string where = clips_ ? clips_->file : std::string();
  for (auto& track : clip.tracks) {
    Node* target = track.path.empty() ? self : self->Find(track.path);
    if (!target) {
      ReportOnce("path:" + track.path, world::NodePath(self) + ": " + where + " " + track.where +
                                           ": no node \"" + track.path + "\" below the animator");
      continue;
    }
    float v[AnimationTrack::kMaxWidth] = {0, 0, 0, 0};
    track.Sample(time, v);
    switch (track.property) {
      case TrackProperty::Position:
        target->LocalPosition({v[0], v[1], v[2]});
        break;
      case TrackProperty::Scale:
        target->LocalScale({v[0], v[1], v[2]});
        break;
      case TrackProperty::Alpha:
        for (auto& c : target->Components())
          if (auto* a = dynamic_cast<AlphaTarget*>(c.get()); a && !c->IsDestroyPending())
            a->ApplyAlpha(v[0]);
        break;
      case TrackProperty::Active:
        target->SetActive(v[0] > 0.5f);
        break;
      case TrackProperty::Field: {
        Component* comp = nullptr;
        // Only the first live component of the type is written, unlike alpha, which goes to every
        // live target on the node.
        for (auto& c : target->Components())
          if (!c->IsDestroyPending() && TypeMatches(*c, track.component)) {
            comp = c.get();
            break;
          }
        if (!comp) {
          ReportOnce("field:" + track.where, world::NodePath(self) + ": " + where + " " +
                                                 track.where + ": no " + track.component +
                                                 " on \"" + target->Name() + "\"");
          break;
        }
        // Puts the value in a one-entry object and runs the component's own Fields over it, so no
        // separate setter is needed per field. The issues raised tell the caller whether the value
        // was taken.
        auto write = [&](bool whole) {
          json::Value value;
          if (track.boolean) {
            value = v[0] > 0.5f;
          } else if (track.width == 1) {
            value = whole ? json::Value(std::lround(v[0])) : json::Value(v[0]);
          } else {
            value = json::Value::array();
            for (int i = 0; i < track.width; ++i) value.push_back(v[i]);
          }
          json::Value entry = json::Value::object();
          entry[track.field] = std::move(value);
          std::vector<json::Issue> issues;
          FieldVisitor visitor(entry, track.component, &issues, nullptr);
          comp->Fields(visitor);
          return issues;
        };
        // The fraction is tried first: 2.6 goes in unchanged where the field accepts it, and where
        // that raises an issue the second try sends 3.
        auto issues = write(false);
        // Whole-number fields take the blended value rounded.
        if (!issues.empty() && track.width == 1 && !track.boolean) issues = write(true);
        if (!issues.empty())
          ReportOnce("field:" + track.where, world::NodePath(self) + ": " + where + " " +
                                                 track.where + ": " + issues.front().what);
        break;
      }
    }
  }
}

// The insert succeeds only for a new key. Prefixes such as "play:" and "path:" keep equal names of
// different kinds apart.
void Animator::ReportOnce(const std::string& key, const std::string& message) {
  if (reported_.insert(key).second) log::Error(message);
}

}  // namespace engine
