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

// ---- event methods ----

namespace {
struct MethodEntry {
  std::string function;
  std::type_index type;
  EventMethods::Method method;
};
std::vector<MethodEntry>& MethodTable() {
  static std::vector<MethodEntry> table;
  return table;
}
}  // namespace

void EventMethods::Add(std::string function, std::type_index type, Method method) {
  for (auto& e : MethodTable())
    if (e.function == function && e.type == type) {
      e.method = std::move(method);
      return;
    }
  MethodTable().push_back({std::move(function), type, std::move(method)});
}

int EventMethods::Deliver(Node& node, const std::string& function, const std::string& arg) {
  int handled = 0;
  auto components = node.Components();  // handlers may add or remove components
  for (auto& c : components) {
    if (c->IsDestroyPending() || !c->Enabled()) continue;
    bool took = false;
    std::string what = c->TypeName() + " animation event " + function;
    if (auto* r = dynamic_cast<AnimationEventReceiver*>(c.get())) {
      bool result = false;
      if (!GuardedCall(what, [&] { result = r->OnAnimationEvent(function, arg); })) result = true;
      took = took || result;
    }
    auto& table = MethodTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].function != function) continue;
      Method m = table[i].method;
      bool matched = false;
      if (!GuardedCall(what, [&] { matched = m(*c, arg); })) matched = true;
      took = took || matched;
    }
    if (took) ++handled;
  }
  return handled;
}

// ---- clip data ----

void AnimationTrack::Sample(float time, float* out) const {
  std::size_t n = times.size();
  if (n == 0) return;
  auto copy = [&](std::size_t key) {
    for (int i = 0; i < width; ++i) out[i] = values[key * width + i];
  };
  if (time <= times.front()) return copy(0);
  if (time >= times.back()) return copy(n - 1);
  std::size_t hi =
      static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  std::size_t lo = hi - 1;
  if (boolean) return copy(lo);
  float span = times[hi] - times[lo];
  float f = span > 0 ? (time - times[lo]) / span : 1;
  for (int i = 0; i < width; ++i) {
    float a = values[lo * width + i], b = values[hi * width + i];
    out[i] = a + (b - a) * f;
  }
}

const AnimationClip* ClipSet::Find(std::string_view name) const {
  for (auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

bool ClipSet::HasTrigger(std::string_view name) const {
  for (auto& t : triggers)
    if (t.name == name) return true;
  return false;
}

namespace {

constexpr int kMaxWidth = 4;

struct Parser {
  std::vector<json::Issue>* issues;
  void Issue(const std::string& where, std::string what) {
    if (issues) issues->push_back({where, std::move(what)});
  }

  // One key's value into numbers; false (with an issue) when it does not fit the track.
  bool Value(const json::Value& v, AnimationTrack& track, bool first, const std::string& where) {
    float out[kMaxWidth] = {0, 0, 0, 0};
    int width = 0;
    bool boolean = false;
    switch (track.property) {
      case TrackProperty::Position:
      case TrackProperty::Scale: {
        if (!v.is_array() || v.size() < 2 || v.size() > 3) {
          Issue(where, "expected [x, y] or [x, y, z]");
          return false;
        }
        width = 3;
        for (std::size_t i = 0; i < v.size(); ++i) {
          if (!v[i].is_number()) {
            Issue(where, "expected numbers");
            return false;
          }
          out[i] = v[i].get<float>();
        }
        if (track.property == TrackProperty::Scale && v.size() == 2) out[2] = 1;
        break;
      }
      case TrackProperty::Alpha:
        if (!v.is_number()) {
          Issue(where, "expected a number");
          return false;
        }
        width = 1;
        out[0] = v.get<float>();
        break;
      case TrackProperty::Active:
        if (!v.is_boolean()) {
          Issue(where, "expected true or false");
          return false;
        }
        width = 1;
        boolean = true;
        out[0] = v.get<bool>() ? 1.0f : 0.0f;
        break;
      case TrackProperty::Field:
        if (v.is_boolean()) {
          width = 1;
          boolean = true;
          out[0] = v.get<bool>() ? 1.0f : 0.0f;
        } else if (v.is_number()) {
          width = 1;
          out[0] = v.get<float>();
        } else if (v.is_array() && !v.empty() && v.size() <= kMaxWidth) {
          width = static_cast<int>(v.size());
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) {
              Issue(where, "expected numbers");
              return false;
            }
            out[i] = v[i].get<float>();
          }
        } else {
          Issue(where, "expected a number, true or false, or 1 to 4 numbers");
          return false;
        }
        break;
    }
    if (first) {
      track.width = width;
      track.boolean = boolean;
    } else if (width != track.width || boolean != track.boolean) {
      Issue(where, "a value of another kind than the track's first key");
      return false;
    }
    for (int i = 0; i < width; ++i) track.values.push_back(out[i]);
    return true;
  }

  void Track(const std::string& path, const std::string& prop, const json::Value& keys,
             const std::string& where, AnimationClip& clip) {
    AnimationTrack track;
    track.path = path;
    track.where = where;
    if (prop == "position") {
      track.property = TrackProperty::Position;
    } else if (prop == "scale") {
      track.property = TrackProperty::Scale;
    } else if (prop == "alpha") {
      track.property = TrackProperty::Alpha;
    } else if (prop == "active") {
      track.property = TrackProperty::Active;
    } else if (auto dot = prop.find('.');
               dot != std::string::npos && dot > 0 && dot + 1 < prop.size()) {
      track.property = TrackProperty::Field;
      track.component = prop.substr(0, dot);
      track.field = prop.substr(dot + 1);
    } else {
      Issue(where, "unknown property (position, scale, alpha, active or Component.field)");
      return;
    }
    if (!keys.is_array() || keys.empty()) {
      Issue(where, "expected a list of [time, value] keys");
      return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::string kw = where + "[" + std::to_string(i) + "]";
      const json::Value& k = keys[i];
      if (!k.is_array() || k.size() != 2 || !k[0].is_number()) {
        Issue(kw, "expected [time, value]");
        continue;
      }
      float t = k[0].get<float>();
      if (!(t >= 0) || !std::isfinite(t)) {
        Issue(kw, "a key's time must be 0 or more");
        continue;
      }
      if (!track.times.empty() && t < track.times.back()) {
        Issue(kw, "keys must be in time order");
        continue;
      }
      if (Value(k[1], track, track.times.empty(), kw)) track.times.push_back(t);
    }
    if (!track.times.empty()) clip.tracks.push_back(std::move(track));
  }

  void Clip(const std::string& name, const json::Value& c, const std::string& where, ClipSet& set) {
    if (!c.is_object()) {
      Issue(where, "expected an object");
      return;
    }
    AnimationClip clip;
    clip.name = name;
    bool hasDuration = false;
    if (auto* d = json::FindMember(c, "duration")) {
      if (!d->is_number() || !(d->get<float>() >= 0)) {
        Issue(where + ".duration", "expected a number of seconds, 0 or more");
      } else {
        clip.duration = d->get<float>();
        hasDuration = true;
      }
    }
    if (auto* l = json::FindMember(c, "loop")) {
      if (!l->is_boolean())
        Issue(where + ".loop", "expected true or false");
      else
        clip.loop = l->get<bool>();
    }
    if (auto* n = json::FindMember(c, "next"); n && !n->is_null()) {
      if (!n->is_string())
        Issue(where + ".next", "expected a clip name");
      else
        clip.next = n->get<std::string>();
    }
    if (auto* tracks = json::FindMember(c, "tracks")) {
      if (!tracks->is_object()) {
        Issue(where + ".tracks", "expected an object of child paths");
      } else {
        for (auto& [path, props] : tracks->items()) {
          std::string tw = where + ".tracks[\"" + path + "\"]";
          if (!props.is_object()) {
            Issue(tw, "expected an object of properties");
            continue;
          }
          for (auto& [prop, keys] : props.items()) Track(path, prop, keys, tw + "." + prop, clip);
        }
      }
    }
    std::vector<std::string> eventPlaces;  // where each kept event was written
    if (auto* events = json::FindMember(c, "events")) {
      if (!events->is_array()) {
        Issue(where + ".events", "expected a list of events");
      } else {
        for (std::size_t i = 0; i < events->size(); ++i) {
          std::string ew = where + ".events[" + std::to_string(i) + "]";
          const json::Value& e = (*events)[i];
          AnimationEvent ev;
          const json::Value* t = json::FindMember(e, "time");
          const json::Value* f = json::FindMember(e, "function");
          if (!e.is_object() || !t || !t->is_number() || !(t->get<float>() >= 0)) {
            Issue(ew, "an event needs a \"time\" of 0 or more");
            continue;
          }
          if (!f || !f->is_string() || f->get<std::string>().empty()) {
            Issue(ew, "an event needs a \"function\" name");
            continue;
          }
          ev.time = t->get<float>();
          ev.function = f->get<std::string>();
          if (auto* a = json::FindMember(e, "arg"); a && !a->is_null()) {
            if (!a->is_string()) {
              Issue(ew + ".arg", "expected a string");
              continue;
            }
            ev.arg = a->get<std::string>();
          }
          clip.events.push_back(std::move(ev));
          eventPlaces.push_back(ew);
        }
      }
    }
    if (!hasDuration) {
      for (auto& tr : clip.tracks) clip.duration = std::max(clip.duration, tr.times.back());
      for (auto& ev : clip.events) clip.duration = std::max(clip.duration, ev.time);
    }
    std::vector<AnimationEvent> kept;
    for (std::size_t i = 0; i < clip.events.size(); ++i) {
      if (clip.events[i].time > clip.duration + 1e-6f) {
        Issue(eventPlaces[i], "the event lies after the clip's end");
        continue;
      }
      kept.push_back(clip.events[i]);
    }
    std::stable_sort(
        kept.begin(), kept.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    clip.events = std::move(kept);
    if (clip.loop && clip.duration <= 0) {
      Issue(where + ".loop", "a looping clip needs a duration above 0");
      clip.loop = false;
    }
    if (set.Find(name)) {
      Issue(where, "a second clip of this name");
      return;
    }
    set.clips.push_back(std::move(clip));
  }
};

}  // namespace

std::shared_ptr<ClipSet> ClipSet::Parse(const json::Value& v, std::vector<json::Issue>* issues) {
  auto set = std::make_shared<ClipSet>();
  Parser p{issues};
  if (!v.is_object()) {
    p.Issue("", "an animation file must be a JSON object");
    return set;
  }
  const json::Value* clips = json::FindMember(v, "clips");
  if (!clips || !clips->is_object()) {
    p.Issue("clips", "expected an object of clips by name");
  } else {
    for (auto& [name, c] : clips->items()) p.Clip(name, c, "clips." + name, *set);
  }
  if (auto* d = json::FindMember(v, "default"); d && !d->is_null()) {
    if (!d->is_string())
      p.Issue("default", "expected a clip name");
    else if (!set->Find(d->get<std::string>()))
      p.Issue("default", "no clip \"" + d->get<std::string>() + "\"");
    else
      set->defaultClip = d->get<std::string>();
  }
  if (set->defaultClip.empty() && !set->clips.empty()) set->defaultClip = set->clips.front().name;
  if (auto* triggers = json::FindMember(v, "triggers")) {
    if (!triggers->is_object()) {
      p.Issue("triggers", "expected an object of triggers by name");
    } else {
      for (auto& [name, rule] : triggers->items()) {
        std::string tw = "triggers." + name;
        AnimationTrigger t;
        t.name = name;
        const json::Value* to = &rule;
        if (rule.is_object()) {
          to = json::FindMember(rule, "to");
          if (auto* from = json::FindMember(rule, "from"); from && !from->is_null()) {
            std::vector<std::string> names;
            std::size_t before = issues ? issues->size() : 0;
            json::Reader::ReadValue(*from, names, tw + ".from", issues);
            if (issues && issues->size() != before) continue;
            for (auto& n : names)
              if (!set->Find(n)) p.Issue(tw + ".from", "no clip \"" + n + "\"");
            t.from = std::move(names);
          }
        }
        if (!to || !to->is_string()) {
          p.Issue(tw, "expected a clip name, or {\"to\": clip, \"from\": [clips]}");
          continue;
        }
        t.to = to->get<std::string>();
        if (!set->Find(t.to)) {
          p.Issue(tw, "no clip \"" + t.to + "\"");
          continue;
        }
        set->triggers.push_back(std::move(t));
      }
    }
  }
  for (auto& c : set->clips)
    if (!c.next.empty() && !set->Find(c.next)) {
      p.Issue("clips." + c.name + ".next", "no clip \"" + c.next + "\"");
      c.next.clear();
    }
  return set;
}

// ---- the frame system ----

namespace {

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
      if (!a || !a->IsActiveAndEnabled()) continue;
      float dt = a->unscaledTime ? time.unscaledDelta : time.delta;
      GuardedCall(a->TypeName(), "step", [&] { a->Advance(dt); });
    }
  }
  bool Busy() const override {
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

std::string FileShown(const AnimationData& data) {
  std::string file = data.File().generic_string();
  if (Application::HasCurrent() && data.File().is_absolute()) {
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
  struct Entry {
    std::weak_ptr<AnimationData> data;
    std::shared_ptr<const ClipSet> clips;
  };
  static std::map<const AnimationData*, Entry> cache;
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
  clip_ = nullptr;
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
  if (!HasWoken()) return;
  Load();
  if (IsActiveAndEnabled()) Restart();
}

void Animator::SetClips(std::shared_ptr<const ClipSet> clips) {
  clips_ = std::move(clips);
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
  if (!c && !clips_->clips.empty()) c = &clips_->clips.front();
  Switch(c);
  if (clip_ && !posing_) ApplyPose(*clip_, 0);
}

void Animator::Switch(const AnimationClip* clip) {
  clip_ = clip;
  time_ = 0;
  fresh_ = true;
  finished_ = false;
  posed_ = false;
}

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
  if (clips_ && !clips_->HasTrigger(name)) {
    ReportOnce("trigger:" + std::string(name), world::NodePath(GetNode()) +
                                                   ": Animator: no trigger \"" + std::string(name) +
                                                   "\" in " + clips_->file);
    return;
  }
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
  static const std::string none;
  return clip_ ? clip_->name : none;
}

float Animator::ClipLength(std::string_view clip) const {
  const AnimationClip* c = clips_ ? clips_->Find(clip) : nullptr;
  return c ? c->duration : -1.0f;
}

void Animator::Collect(const AnimationClip& clip, float from, float to, bool inclusive,
                       std::vector<Fired>& out) const {
  for (auto& e : clip.events)
    if ((inclusive ? e.time >= from : e.time > from) && e.time <= to) out.push_back({&clip, &e});
}

void Animator::Advance(float seconds) {
  if (!(seconds > 0) || !clips_) return;
  auto keep = clips_;  // event handlers may swap the clips
  // Triggers: the first set one that the current clip may take switches clips.
  for (std::size_t i = 0; i < triggers_.size(); ++i) {
    bool used = false;
    for (auto& rule : clips_->triggers) {
      if (rule.name != triggers_[i]) continue;
      if (!rule.from.empty() &&
          (!clip_ || std::find(rule.from.begin(), rule.from.end(), clip_->name) == rule.from.end()))
        continue;
      if (const AnimationClip* to = clips_->Find(rule.to)) {
        Switch(to);
        used = true;
        break;
      }
    }
    if (used) {
      triggers_.erase(triggers_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (!clip_) return;

  std::vector<Fired> fired;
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
      while (end >= c.duration - kEndSlack) {
        if (wraps++ < kMaxWraps) Collect(c, from, c.duration, inclusive, fired);
        end = std::max(0.0f, end - c.duration);
        from = 0;
        inclusive = true;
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
    remaining = std::max(0.0f, end - c.duration);
    time_ = c.duration;
    finished_ = true;
    const AnimationClip* next = c.next.empty() ? nullptr : clips_->Find(c.next);
    if (!next) break;
    ApplyPose(c, c.duration);  // its end pose, before the next clip takes over
    Switch(next);
    if (++hops >= kMaxHops) break;  // the rest of the chain continues next frame
  }
  if (!(finished_ && posed_)) {
    ApplyPose(*clip_, time_);
    if (finished_) posed_ = true;
  }
  Node* node = GetNode();
  for (auto& f : fired) {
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
  if (!self || posing_) return;
  posing_ = true;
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
    float v[kMaxWidth] = {0, 0, 0, 0};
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

void Animator::ReportOnce(const std::string& key, const std::string& message) {
  if (reported_.insert(key).second) log::Error(message);
}

}  // namespace engine
