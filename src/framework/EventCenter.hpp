// The event center: a process-wide table of named events.
//
//   EventCenter::Instance().AddListener(EventKey::SelBlock, Listener(this,
//   &GameCtl::Event_SelBlock)); EventCenter::Instance().EventTrigger(EventKey::SelBlock, blockId);
//
// A name's record kind (no argument, or one argument of type T) is fixed by the first
// listener ever added under it and stays fixed, also when every listener has been
// removed, until ClearEvent. Meeting a record of another kind throws EventKindError and
// changes nothing.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/Listener.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

// Common type of the event records.
class IEventInfo {
 public:
  virtual ~IEventInfo() = default;
};

// EventInfo<> holds the listeners without argument, EventInfo<T> those taking a T.
template <class... Args>
class EventInfo final : public IEventInfo {
  static_assert(sizeof...(Args) <= 1, "an event carries no argument or one");

 public:
  explicit EventInfo(const Listener<Args...>& first) { actions.Add(first); }
  ListenerList<Args...> actions;
};

// A listener or a publication that does not fit the kind of the name's record.
class EventKindError : public std::logic_error {
 public:
  explicit EventKindError(std::string_view eventKey);
  const std::string& EventKey() const { return eventKey_; }

 private:
  std::string eventKey_;
};

class EventCenter : public SingletonBase<EventCenter> {
 public:
  void AddListener(std::string_view eventKey, const Listener<>& action) { Add(eventKey, action); }
  template <class T>
  void AddListener(std::string_view eventKey, const Listener<T>& action) {
    Add(eventKey, action);
  }

  // Removes the most recently added equal listener; the record stays, even empty.
  void RemoveListener(std::string_view eventKey, const Listener<>& action) {
    Remove(eventKey, action);
  }
  template <class T>
  void RemoveListener(std::string_view eventKey, const Listener<T>& action) {
    Remove(eventKey, action);
  }

  // Calls the name's listeners, as registered now, in order of addition.
  void EventTrigger(std::string_view eventKey);
  // On a record without argument, its listeners are called without `arg`.
  template <class T>
  void EventTrigger(std::string_view eventKey, T arg) {
    auto it = eventMap.find(eventKey);
    if (it == eventMap.end()) return;
    std::shared_ptr<IEventInfo> record = it->second;  // outlives a ClearEvent by a listener
    if (auto* typed = dynamic_cast<EventInfo<T>*>(record.get()))
      typed->actions.Invoke(arg);
    else
      Expect<>(eventKey, *record).actions.Invoke();
  }

  // Forgets every record, so that every name may take either kind again.
  void ClearEvent() { eventMap.clear(); }

  // The record of a name, or null.
  const IEventInfo* Find(std::string_view eventKey) const {
    auto it = eventMap.find(eventKey);
    return it == eventMap.end() ? nullptr : it->second.get();
  }

 private:
  template <class... Args>
  static EventInfo<Args...>& Expect(std::string_view eventKey, IEventInfo& record) {
    auto* typed = dynamic_cast<EventInfo<Args...>*>(&record);
    if (!typed) throw EventKindError(eventKey);
    return *typed;
  }
  template <class... Args>
  void Add(std::string_view eventKey, const Listener<Args...>& action) {
    auto it = eventMap.find(eventKey);
    if (it == eventMap.end())
      eventMap.emplace(std::string(eventKey), std::make_shared<EventInfo<Args...>>(action));
    else
      Expect<Args...>(eventKey, *it->second).actions.Add(action);
  }
  template <class... Args>
  void Remove(std::string_view eventKey, const Listener<Args...>& action) {
    auto it = eventMap.find(eventKey);
    if (it != eventMap.end()) Expect<Args...>(eventKey, *it->second).actions.Remove(action);
  }

  // Records are shared so that a publication keeps its record alive.
  std::map<std::string, std::shared_ptr<IEventInfo>, std::less<>> eventMap;
};

}  // namespace net::quillfen
