// The scene component through which plain services get per-frame, destroy, quit and
// pause calls. MonoTools creates the one instance, on the node "MonoController".
#pragma once

#include "engine/Component.hpp"
#include "framework/Listener.hpp"

namespace net::quillfen {

class MonoController : public engine::Component {
 public:
  // Run every frame, when the controller is destroyed, and when the application quits
  // or goes to the background. Changes made during a run take effect from the next run.
  ListenerList<> updateEvent;
  ListenerList<> destoryEvent;
  ListenerList<> applicationQuitEvent;

  void AddUpdateEventListener(const Listener<>& action) { updateEvent.Add(action); }
  void RemoveUpdateEventListener(const Listener<>& action) { updateEvent.Remove(action); }
  void AddDestoryEventListener(const Listener<>& action) { destoryEvent.Add(action); }
  void RemoveDestoryEventListener(const Listener<>& action) { destoryEvent.Remove(action); }
  void AddApplicationQuitEventListener(const Listener<>& action) {
    applicationQuitEvent.Add(action);
  }
  void RemoveApplicationQuitEventListener(const Listener<>& action) {
    applicationQuitEvent.Remove(action);
  }

 protected:
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  void OnApplicationPause(bool paused) override;
};

}  // namespace net::quillfen
