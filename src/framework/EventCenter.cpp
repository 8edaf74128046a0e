/*
 * Builds the error for a mismatched kind and publishes events without an argument, doing nothing
 * for an unknown name.
 */
#include "framework/EventCenter.hpp"

namespace net::quillfen {

EventKindError::EventKindError(std::string_view eventKey)
    : std::logic_error("event \"" + std::string(eventKey) +
                       "\" is registered with listeners of another kind"),
      eventKey_(eventKey) {}

void EventCenter::EventTrigger(std::string_view eventKey) {
  auto it = eventMap.find(eventKey);
  if (it == eventMap.end()) return;
  std::shared_ptr<IEventInfo> record = it->second;  // outlives a ClearEvent by a listener
  // Throws before any listener runs when the listeners expect an argument.
  Expect<>(eventKey, *record).actions.Invoke();
}

}  // namespace net::quillfen
