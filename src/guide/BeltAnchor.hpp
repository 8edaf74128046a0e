// Keeps a tutorial's piece on the belt when the belt moves for the screen (a
// safe area at the bottom, a tall screen that raises it): a rectangle anchored
// to the bottom moves up by as much as the belt did; a highlight (GuideMask on
// the same node) moves its clear circle up by as much. The template places the
// pieces as on a 1080 x 1920 screen; they follow whenever the belt's place changes.
#pragma once

#include "engine/Component.hpp"
#include "engine/Math.hpp"

class BeltAnchor : public engine::Component {
 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void Follow();

  engine::Vec2 home_;
  float maskY_ = 0;
  float shift_ = -1;
  float height_ = -1;
};
