/*
 * Enters three component types in the global registry, each under a string equal to its class
 * name, which templates must then use.
 */
#include "progress/ProgressComponents.hpp"

#include "engine/ComponentRegistry.hpp"
#include "progress/ReportWindow.hpp"
#include "progress/TimeRewardWindow.hpp"
#include "progress/TimeRewordCtl.hpp"

void RegisterProgressComponents() {
  auto& registry = engine::ComponentRegistry::Global();
  registry.Register<TimeRewordCtl>("TimeRewordCtl");
  registry.Register<TimeRewardWindow>("TimeRewardWindow");
  registry.Register<ReportWindow>("ReportWindow");
}
