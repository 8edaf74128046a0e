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
#include "ui/ButtonDown.hpp"
#include "ui/ConveyorBelt.hpp"
#include "ui/ParveloBlockUI.hpp"
#include "ui/ParveloTips.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/StageUI.hpp"

void RegisterStageComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<GameCtl>("GameCtl");
  r.Register<ParveloStageSceneMgr>("ParveloStageSceneMgr");
  r.Register<ParveloBlockCotroller>("ParveloBlockCotroller");
  r.Register<ParveloBlockItem>("ParveloBlockItem");
  r.Register<ParveloCar>("ParveloCar");
  r.Register<ParveloCarItem>("ParveloCarItem");
  r.Register<ParveloTouchCtl>("ParveloTouchCtl");
  r.Register<ParveloTouchUI>("ParveloTouchUI");
  r.Register<CarAnimFollow>("CarAnimFollow");
  r.Register<ParveloUICtl>("ParveloUICtl");
  r.Register<ParveloTips>("ParveloTips");
  r.Register<StageUI>("StageUI");
  r.Register<ParveloBlockUI>("ParveloBlockUI");
  r.Register<ButtonDown>("ButtonDown");
  r.Register<ConveyorBelt>("ConveyorBelt");
}
