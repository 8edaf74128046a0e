// Names of the events the game publishes and listens to. Each constant's name is its text.
#pragma once

#include <string_view>

namespace net::quillfen {

class EventKey {
 public:
  EventKey() = delete;

#define PARVELO_EVENT_KEY(name) static constexpr std::string_view name = #name;
  PARVELO_EVENT_KEY(StartStage)          // no payload
  PARVELO_EVENT_KEY(SelBlock)            // parcel identifier
  PARVELO_EVENT_KEY(ParveloAddNewBlock)  // identifier of the current stage
  PARVELO_EVENT_KEY(BlockToInitPos)      // no payload
  PARVELO_EVENT_KEY(TouchUp)             // no payload
  PARVELO_EVENT_KEY(PassNewStage)        // identifier of the passed stage
  PARVELO_EVENT_KEY(ReFlashTimeReword)   // no payload
  PARVELO_EVENT_KEY(CarLeaveFinished)    // no payload (animation event)
  PARVELO_EVENT_KEY(ClearStage)          // no payload (animation event)
  PARVELO_EVENT_KEY(ReflashCar)          // no payload (animation event)
#undef PARVELO_EVENT_KEY
};

}  // namespace net::quillfen
