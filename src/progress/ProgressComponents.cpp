#include "progress/ProgressComponents.hpp"

#include "engine/ComponentRegistry.hpp"
#include "progress/ReportWindow.hpp"
#include "progress/TimeRewardWindow.hpp"
#include "progress/TimeRewordCtl.hpp"
#include "ui/MainUI.hpp"
#include "ui/PauseWindow.hpp"
#include "ui/ReportButtons.hpp"
#include "ui/StageGroup.hpp"
#include "ui/StageSlot.hpp"
#include "ui/StageWindow.hpp"

void RegisterProgressComponents() {
  auto& registry = engine::ComponentRegistry::Global();
  registry.Register<TimeRewordCtl>("TimeRewordCtl");
  registry.Register<MainUI>("MainUI");
  registry.Register<StageGroup>("StageGroup");
  registry.Register<StageSlot>("StageSlot");
  registry.Register<StageWindow>("StageWindow");
  registry.Register<TimeRewardWindow>("TimeRewardWindow");
  registry.Register<ReportWindow>("ReportWindow");
  registry.Register<PauseWindow>("PauseWindow");
  registry.Register<UIGoHome>("UIGoHome");
  registry.Register<UIGoNext>("UIGoNext");
  registry.Register<UIRestart>("UIRestart");
}
