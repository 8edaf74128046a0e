// Node-tree helpers the screens and scene objects share.
#pragma once

#include <string_view>

#include "engine/Math.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"

class TransFormExtension {
 public:
  TransFormExtension() = delete;

  // Centre of the rectangle in canvas pixels, from its bottom-left and
  // top-right corners; z is 0. (0, 0, 0) without a rectangle.
  static engine::Vec3 GetUICenter(const engine::RectTransform* rtrans);
  // Breadth-first search that starts with `transform` itself: the nearest
  // node named exactly `findName` (the first in child order among equals),
  // inactive ones included; null when there is none. `isLoadCache` is kept
  // for the callers and changes nothing.
  static engine::Node* FindDescendent(engine::Node* transform, std::string_view findName,
                                      bool isLoadCache = false);
  // Moves `rtrans` under `parent`, then resets its local scale to 1, its
  // local position to 0 and its local rotation to none.
  static void SetParentAndZero(engine::Node* rtrans, engine::Node* parent);
};
