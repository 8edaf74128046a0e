// Fits a chapter's map to the room the menu leaves it. The picture with the road
// and the stage points keeps its own size in the middle (it shrinks, whole, only
// when the room is shorter than it); the ground fills the room, and the road runs
// on from the picture's bottom and top to the room's edges, so a tall screen shows
// more of the road, and the scenery beside it, instead of an empty band.
#pragma once

#include "engine/Component.hpp"
#include "engine/Object.hpp"

class MapFit : public engine::Component {
 public:
  engine::Weak<engine::Node> art;      // the picture and the points, at its own size
  engine::Weak<engine::Node> roadIn;   // the road from the bottom edge up to the picture
  engine::Weak<engine::Node> roadOut;  // the road from the picture up to the top edge
  // Scenery along the bottom and top edges, shown only where the band between the
  // picture and the edge has room for it.
  engine::Weak<engine::Node> bandLow;
  engine::Weak<engine::Node> bandHigh;

  // The picture's scale after the last fit (1 unless the room is short).
  float ArtScale() const { return artScale; }

  void Fields(engine::FieldVisitor& v) override;

 protected:
  void OnEnable() override { Fit(); }
  void OnUpdate() override { Fit(); }

 private:
  void Fit();

  float fittedHeight = -1;
  float artScale = 1;
};
