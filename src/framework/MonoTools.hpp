// Update hooks and routines for plain services, through the one MonoController of
// the running application. A service that outlives an application (tests and tools
// run several in turn) gets a new controller in the next one; hooks are kept by
// the controller, so they are registered per application.
#pragma once

#include <cstdint>

#include "engine/Object.hpp"
#include "engine/Routine.hpp"
#include "framework/Listener.hpp"
#include "framework/MonoController.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class MonoTools : public SingletonBase<MonoTools> {
 public:
  // The controller created by Init (reads as none if its node was ever destroyed).
  engine::Weak<MonoController> controller;

  void AddUpdateEventListener(const Listener<>& action);
  void RemoveUpdateEventListener(const Listener<>& action);
  void AddApplicationQuitEventListener(const Listener<>& action);
  void RemoveApplicationQuitEventListener(const Listener<>& action);

  // Runs a routine on the controller. A routine's first step runs as soon as it is
  // created, so it has run when this returns; each later step runs in the routine
  // pass of a frame in which what the previous step awaits holds.
  engine::RoutineHandle StartCoroutine(engine::Routine routine);
  // The routine's remaining steps never run.
  void StopCoroutine(engine::RoutineHandle handle);

 protected:
  void Init() override;

 private:
  MonoController& Controller();
  void MakeController();

  std::uint64_t application_ = 0;  // Id of the application the controller was made in
};

}  // namespace net::quillfen
