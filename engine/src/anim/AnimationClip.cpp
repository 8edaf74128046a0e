/*
 * Turns the JSON of an animation file into a set of clips and triggers, and works out a track's
 * values at a given time. ClipSet::Parse gives each clip to Parser::Clip, which gives each
 * animated property to Track and each key on to Value. Faulty parts are reported as issues and
 * left out or defaulted, so the rest of the file stays usable. Clips are read first, because the
 * default clip, the triggers and the "next" links are checked against their names. Sample relies
 * on what the parser keeps true: times in order, and one value of the track's width per time.
 */
#include "engine/AnimationClip.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

// Writes width numbers to out, which must have room for them. A track without keys leaves out as
// the caller filled it.
void AnimationTrack::Sample(float time, float* out) const {
  std::size_t n = times.size();
  if (n == 0) return;
  auto copy = [&](std::size_t key) {
    // The values of all keys lie in one flat list. With a width of 3, key 2 takes the entries 6 to
    // 8.
    for (int i = 0; i < width; ++i) out[i] = values[key * width + i];
  };
  // Outside its keys a track holds its first or last value. These two exits also ensure that a key
  // lies on either side of the time searched for below.
  if (time <= times.front()) return copy(0);
  if (time >= times.back()) return copy(n - 1);
  // Finds the first key later than the time. With keys at 0, 1 and 2 and a time of 1 that is key
  // 2, so lo is key 1 and the blend starts at exactly its value. Of two keys at the same time the
  // later one wins, which makes a sudden jump possible.
  std::size_t hi =
      static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  std::size_t lo = hi - 1;
  // True and false do not blend: the earlier key's value holds until the next key is reached.
  if (boolean) return copy(lo);
  float span = times[hi] - times[lo];
  // For keys at 1 and 3 a time of 1.5 gives 0.25, so values of 10 and 30 blend to 15.
  float f = span > 0 ? (time - times[lo]) / span : 1;
  for (int i = 0; i < width; ++i) {
    float a = values[lo * width + i], b = values[hi * width + i];
    out[i] = a + (b - a) * f;
  }
}

// The pointer goes into the clips list, so it is good only while the set exists and its list is
// not changed. Returns null for an unknown name.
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

// Reads the parts of one file and collects the problems. The issue list may be null, in which case
// faulty parts are dropped without a word.
struct Parser {
  std::vector<json::Issue>* issues;
  void Issue(const std::string& where, std::string what) {
    if (issues) issues->push_back({where, std::move(what)});
  }

  // One key's value into numbers; false (with an issue) when it does not fit the track.
  bool Value(const json::Value& v, AnimationTrack& track, bool first, const std::string& where) {
    // Starts at zero, so a position written as [5, 6] becomes 5, 6, 0.
    float out[AnimationTrack::kMaxWidth] = {0, 0, 0, 0};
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
        // A scale without z must not flatten the node to 0, so [2, 2] becomes 2, 2, 1.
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
        // Kept as 1 or 0 so that all tracks share one list of floats. The animator reads it back
        // as above 0.5 or not.
        out[0] = v.get<bool>() ? 1.0f : 0.0f;
        break;
      // The component's real field type is not known here, so the written value decides the kind:
      // a truth value, one number, or a list no longer than out can hold.
      case TrackProperty::Field:
        if (v.is_boolean()) {
          width = 1;
          boolean = true;
          out[0] = v.get<bool>() ? 1.0f : 0.0f;
        } else if (v.is_number()) {
          width = 1;
          out[0] = v.get<float>();
        } else if (v.is_array() && !v.empty() && v.size() <= AnimationTrack::kMaxWidth) {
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
    // The first key that fits settles width and kind for the whole track, since Sample steps
    // through the values with a single width.
    if (first) {
      track.width = width;
      track.boolean = boolean;
    } else if (width != track.width || boolean != track.boolean) {
      Issue(where, "a value of another kind than the track's first key");
      return false;
    }
    // Appended only after every check has passed, so a refused key leaves no stray numbers that
    // would shift all later keys.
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
      // Split at the first dot: "Mover.speed" gives component "Mover" and field "speed". A name
      // with nothing before or after that dot is refused.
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
      // Written as "not at least 0" so that NaN is refused too. The second test turns away
      // infinity.
      if (!(t >= 0) || !std::isfinite(t)) {
        Issue(kw, "a key's time must be 0 or more");
        continue;
      }
      // Compared with the last key that was kept. Equal times are allowed and give a jump.
      if (!track.times.empty() && t < track.times.back()) {
        Issue(kw, "keys must be in time order");
        continue;
      }
      // The time is stored only when its value was accepted, which keeps both lists in step. Until
      // then the next key still counts as the first.
      if (Value(k[1], track, track.times.empty(), kw)) track.times.push_back(t);
    }
    // A track with no usable key is dropped, so Clip can read times.back() of each track it finds.
    if (!track.times.empty()) clip.tracks.push_back(std::move(track));
  }

  void Clip(const std::string& name, const json::Value& c, const std::string& where, ClipSet& set) {
    if (!c.is_object()) {
      Issue(where, "expected an object");
      return;
    }
    AnimationClip clip;
    clip.name = name;
    // Tells a written duration of 0 from a missing or faulty one, which is worked out from the
    // content below.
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
          // Added together with the event, so both lists share an index. If the file's event 0 was
          // refused, event 1 sits at index 0 here but is still reported under its own place.
          eventPlaces.push_back(ew);
        }
      }
    }
    // The clip lasts until its latest key or event: keys up to 1.5 and an event at 2 give a
    // duration of 2.
    if (!hasDuration) {
      for (auto& tr : clip.tracks) clip.duration = std::max(clip.duration, tr.times.back());
      for (auto& ev : clip.events) clip.duration = std::max(clip.duration, ev.time);
    }
    std::vector<AnimationEvent> kept;
    for (std::size_t i = 0; i < clip.events.size(); ++i) {
      // Can only happen with a written duration. The small allowance keeps an event meant to lie
      // exactly on the end.
      if (clip.events[i].time > clip.duration + 1e-6f) {
        Issue(eventPlaces[i], "the event lies after the clip's end");
        continue;
      }
      kept.push_back(clip.events[i]);
    }
    // Stable, so events at the same time keep the order of the file, which is also the order in
    // which they fire.
    std::stable_sort(
        kept.begin(), kept.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    clip.events = std::move(kept);
    // Animator::Advance takes off one duration per round of a loop, so with 0 it would get
    // nowhere. The clip is kept and plays once instead.
    if (clip.loop && clip.duration <= 0) {
      Issue(where + ".loop", "a looping clip needs a duration above 0");
      clip.loop = false;
    }
    // The clip that is already in the set stays and this one is dropped.
    if (set.Find(name)) {
      Issue(where, "a second clip of this name");
      return;
    }
    set.clips.push_back(std::move(clip));
  }
};

}  // namespace

// Does not return null: a file that is no object gives an empty set and an issue.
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
  // Used when the default is missing or was refused. The name stays empty only if no clip was
  // kept.
  if (set->defaultClip.empty() && !set->clips.empty()) set->defaultClip = set->clips.front().name;
  if (auto* triggers = json::FindMember(v, "triggers")) {
    if (!triggers->is_object()) {
      p.Issue("triggers", "expected an object of triggers by name");
    } else {
      for (auto& [name, rule] : triggers->items()) {
        std::string tw = "triggers." + name;
        AnimationTrigger t;
        t.name = name;
        // A trigger may be just a clip name, or an object with "to" and "from". For the short form
        // the rule itself is the target.
        const json::Value* to = &rule;
        if (rule.is_object()) {
          to = json::FindMember(rule, "to");
          if (auto* from = json::FindMember(rule, "from"); from && !from->is_null()) {
            std::vector<std::string> names;
            std::size_t before = issues ? issues->size() : 0;
            json::Reader::ReadValue(*from, names, tw + ".from", issues);
            // A longer issue list means that "from" could not be read. The trigger is then left
            // out, as an empty "from" would let it fire from any clip.
            if (issues && issues->size() != before) continue;
            // Unknown names are reported but stay in the list, where they match no clip. The
            // trigger still works for the others.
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
  // Checked only now, since a clip may name one that comes after it. A broken link is cleared, so
  // the clip simply stops at its end.
  for (auto& c : set->clips)
    if (!c.next.empty() && !set->Find(c.next)) {
      p.Issue("clips." + c.name + ".next", "no clip \"" + c.next + "\"");
      c.next.clear();
    }
  return set;
}

}  // namespace engine
