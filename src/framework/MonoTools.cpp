#include "framework/MonoTools.hpp"

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"

namespace net::quillfen {

void MonoTools::Init() {
  MakeController();
}

void MonoTools::MakeController() {
  application_ = engine::Application::Current().Id();
  auto* node = engine::Node::Create("MonoController");
  // At once rather than at the controller's first frame: a scene change before that
  // frame would otherwise take the controller and every routine started on it.
  engine::Application::Current().GetScene().KeepAcrossScenes(node);
  controller = node->AddComponent<MonoController>();
}

MonoController& MonoTools::Controller() {
  MonoController* c = controller.Get();
  if (!c && engine::Application::HasCurrent() &&
      engine::Application::Current().Id() != application_) {
    MakeController();  // the controller's application has ended
    c = controller.Get();
  }
  ENGINE_ASSERT(c != nullptr, "MonoTools: the MonoController has been destroyed");
  return *c;
}

void MonoTools::AddUpdateEventListener(const Listener<>& action) {
  Controller().AddUpdateEventListener(action);
}

void MonoTools::RemoveUpdateEventListener(const Listener<>& action) {
  Controller().RemoveUpdateEventListener(action);
}

void MonoTools::AddApplicationQuitEventListener(const Listener<>& action) {
  Controller().AddApplicationQuitEventListener(action);
}

void MonoTools::RemoveApplicationQuitEventListener(const Listener<>& action) {
  Controller().RemoveApplicationQuitEventListener(action);
}

engine::RoutineHandle MonoTools::StartCoroutine(engine::Routine routine) {
  return engine::Application::Current().Routines().Start(
      std::move(routine), engine::Weak<engine::Object>(&Controller()));
}

void MonoTools::StopCoroutine(engine::RoutineHandle handle) {
  handle.Stop();
}

}  // namespace net::quillfen
