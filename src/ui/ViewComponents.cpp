/*
 * Binds type strings to C++ component classes in the one global component registry, so that a node
 * template can name a component by its string. Two functions fill it, one for small view helpers
 * and one for the screens; both only add entries and create no component. They share nothing but
 * the registry and do not depend on each other's order. A template that names one of these strings
 * needs the matching function to have run before it is instantiated.
 */
#include "ui/ViewComponents.hpp"

#include "engine/ComponentRegistry.hpp"
#include "ui/AnimEventHelper.hpp"
#include "ui/AnimationEventSender.hpp"
#include "ui/ButtonDown.hpp"
#include "ui/ChapterTableProbe.hpp"
#include "ui/ClickScaleCtl.hpp"
#include "ui/ConveyorBelt.hpp"
#include "ui/DailyWindow.hpp"
#include "ui/DestorySelf.hpp"
#include "ui/LiuHaiPingAdapt.hpp"
#include "ui/LocalText.hpp"
#include "ui/MainUI.hpp"
#include "ui/MapFit.hpp"
#include "ui/ParticleAutoScale.hpp"
#include "ui/ParveloBlockUI.hpp"
#include "ui/ParveloTips.hpp"
#include "ui/ParveloUICtl.hpp"
#include "ui/PauseWindow.hpp"
#include "ui/ReportButtons.hpp"
#include "ui/RotateCtl.hpp"
#include "ui/ShowFPS_OnGUI.hpp"
#include "ui/StageGroup.hpp"
#include "ui/StageSlot.hpp"
#include "ui/StageUI.hpp"
#include "ui/StageViewFit.hpp"
#include "ui/StageWindow.hpp"
#include "ui/TextSpacing.hpp"

void RegisterViewComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<AnimEventHelper>("AnimEventHelper");
  r.Register<AnimationEventSender>("AnimationEventSender");
  r.Register<ClickScaleCtl>("ClickScaleCtl");
  r.Register<DestorySelf>("DestorySelf");
  r.Register<LiuHaiPingAdapt>("LiuHaiPingAdapt");
  r.Register<LocalText>("LocalText");
  r.Register<ParticleAutoScale>("ParticleAutoScale");
  r.Register<RotateCtl>("RotateCtl");
  r.Register<ShowFPS_OnGUI>("ShowFPS_OnGUI");
  r.Register<TextSpacing>("TextSpacing");
  // The string and the class differ here: a template that says Test gets a ChapterTableProbe, not
  // the class Test of ui/Test.hpp, whose header is not included. Changing the string to the class
  // name would cut off templates that use it.
  r.Register<ChapterTableProbe>("Test");
}

void RegisterScreenComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<ParveloUICtl>("ParveloUICtl");
  r.Register<ParveloTips>("ParveloTips");
  r.Register<StageUI>("StageUI");
  r.Register<StageViewFit>("StageViewFit");
  r.Register<ParveloBlockUI>("ParveloBlockUI");
  r.Register<ButtonDown>("ButtonDown");
  r.Register<ConveyorBelt>("ConveyorBelt");
  r.Register<MainUI>("MainUI");
  r.Register<StageGroup>("StageGroup");
  r.Register<MapFit>("MapFit");
  r.Register<StageSlot>("StageSlot");
  r.Register<StageWindow>("StageWindow");
  r.Register<DailyWindow>("DailyWindow");
  r.Register<PauseWindow>("PauseWindow");
  r.Register<UIGoHome>("UIGoHome");
  r.Register<UIGoNext>("UIGoNext");
  r.Register<UIRestart>("UIRestart");
}
