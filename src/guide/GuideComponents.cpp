/*
 * Binds each tutorial component class to a string in the global registry. The strings are plain
 * literals, so renaming a class does not change its string, and a new component needs its own line
 * here.
 */
#include "guide/GuideComponents.hpp"

#include "engine/ComponentRegistry.hpp"
#include "guide/BeltAnchor.hpp"
#include "guide/Guide010.hpp"
#include "guide/Guide020Steps.hpp"
#include "guide/GuideHand.hpp"
#include "guide/GuideMask.hpp"
#include "guide/GuideMgr.hpp"

void RegisterGuideComponents() {
  auto& r = engine::ComponentRegistry::Global();
  r.Register<GuideMgr>("GuideMgr");
  r.Register<GuideMask>("GuideMask");
  r.Register<BeltAnchor>("BeltAnchor");
  r.Register<GuideHand>("GuideHand");
  r.Register<Guide010>("Guide010");
  r.Register<Guide020Step1>("Guide020Step1");
  r.Register<Guide020Step2>("Guide020Step2");
  r.Register<Guide020Step3>("Guide020Step3");
}
