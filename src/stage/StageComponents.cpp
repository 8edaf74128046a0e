/*
 * Ties each stage component type to the string under which the global component registry knows it.
 */
#include "stage/StageComponents.hpp"

#include "engine/ComponentRegistry.hpp"
#include "stage/CarAnimFollow.hpp"
#include "stage/GameCtl.hpp"
#include "stage/ParveloBlockCotroller.hpp"
#include "stage/ParveloBlockItem.hpp"
#include "stage/ParveloCar.hpp"
#include "stage/ParveloCarItem.hpp"
#include "stage/ParveloStageSceneMgr.hpp"
#include "stage/ParveloTouchCtl.hpp"
#include "stage/ParveloTouchUI.hpp"

void RegisterStageComponents() {
  auto& r = engine::ComponentRegistry::Global();
  // The strings are what templates refer to, so changing one here means changing the templates
  // that use it; renaming only the C++ class does not.
  r.Register<GameCtl>("GameCtl");
  r.Register<ParveloStageSceneMgr>("ParveloStageSceneMgr");
  r.Register<ParveloBlockCotroller>("ParveloBlockCotroller");
  r.Register<ParveloBlockItem>("ParveloBlockItem");
  r.Register<ParveloCar>("ParveloCar");
  r.Register<ParveloCarItem>("ParveloCarItem");
  r.Register<ParveloTouchCtl>("ParveloTouchCtl");
  r.Register<ParveloTouchUI>("ParveloTouchUI");
  r.Register<CarAnimFollow>("CarAnimFollow");
}
