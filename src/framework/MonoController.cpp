#include "framework/MonoController.hpp"

#include "engine/Application.hpp"
#include "engine/Node.hpp"

namespace net::quillfen {

// First frame: the controller and its routines outlive scene changes.
void MonoController::OnStart() {
  engine::Application::Current().GetScene().KeepAcrossScenes(GetNode());
}

void MonoController::OnUpdate() {
  updateEvent.Invoke();
}

void MonoController::OnDestroy() {
  destoryEvent.Invoke();
}

void MonoController::OnApplicationQuit() {
  applicationQuitEvent.Invoke();
}

// Going to the background counts as quitting; coming back runs nothing.
void MonoController::OnApplicationPause(bool paused) {
  if (paused) applicationQuitEvent.Invoke();
}

}  // namespace net::quillfen
