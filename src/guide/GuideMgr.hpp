// Starts the tutorials: when a stage begins ("StartStage"), stage 1 gets its
// guide until the player has passed it. Sits on a node of the scene.
//
// A guide the player walks away from (the stage screen is left before its end)
// is removed unpassed, so that it neither stays over the menus nor reacts to a
// later stage; the next start of stage 1 brings a fresh one.
#pragma once

#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "guide/ParveloGuideBase.hpp"

class GuideMgr : public engine::Component {
 public:
  std::string Guide0Path = "Prefab/UI/guide/Guide010";
  engine::Weak<ParveloGuideBase> currentGuide;  // the guide loaded last

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void Event_StartStage();
  void LoadGuide(const std::string& guidPrefabPath, bool isShowOnLoad);
};
