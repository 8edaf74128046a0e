// A face that a scene component declares for the layers below it: a lower folder
// declares what it asks of a screen or a service above it, the component above
// implements it and declares itself when it wakes. The last one declared and still
// there is the one told; none once that component is gone.
#pragma once

#include "engine/Component.hpp"
#include "engine/Object.hpp"

namespace net::quillfen {

template <class Face>
class Declared {
 public:
  static Face* Current() { return owner_.Get() ? face_ : nullptr; }
  // The component behind the current face, or none.
  static engine::Component* Owner() { return owner_.Get(); }

 protected:
  static void Declare(engine::Component* owner, Face* face) {
    owner_.Reset(owner);
    face_ = face;
  }

 private:
  static inline engine::Weak<engine::Component> owner_;
  static inline Face* face_ = nullptr;
};

}  // namespace net::quillfen
