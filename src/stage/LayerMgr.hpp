// Names of the engine layers the game's ray casts use, as layer numbers.
#pragma once

#include "engine/Scene.hpp"
#include "framework/SingletonBase.hpp"

class LayerMgr : public net::quillfen::SingletonBase<LayerMgr> {
 public:
  int UI() const { return engine::layers::NameToLayer("UI"); }
  int Island() const { return engine::layers::NameToLayer("Island"); }
  int Player() const { return engine::layers::NameToLayer("Player"); }
  int Ground() const { return engine::layers::NameToLayer("Ground"); }
  int WallMargin() const { return engine::layers::NameToLayer("WallMargin"); }
  int Car() const { return engine::layers::NameToLayer("Car"); }
  int TouchPlan() const { return engine::layers::NameToLayer("TouchPlan"); }

  // Ray-cast mask of one layer.
  static unsigned Mask(int layer) { return engine::layers::Mask(layer); }

 private:
  friend class net::quillfen::SingletonBase<LayerMgr>;
  LayerMgr() = default;
};
