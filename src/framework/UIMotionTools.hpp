// Slides a UI rectangle over time, by its corner offsets or its anchored
// position, with the tweening's default ease. Each step writes the rectangle;
// `finished` runs once at the end. A motion ends silently, without
// `finished`, when the rectangle is destroyed on the way.
#pragma once

#include <functional>

#include "engine/RectTransform.hpp"
#include "engine/Tween.hpp"
#include "framework/SingletonBase.hpp"

namespace net::quillfen {

class UIMotionTools : public SingletonBase<UIMotionTools> {
 public:
  // Keeps the horizontal offsets the rectangle has now and runs v from 0 to
  // 1 over `time` seconds: the lower-left corner's y offset goes from
  // startTop to endTop, the upper-right corner's from startBottom to endBottom.
  engine::TweenHandle MoveUIVerticaByTopAndBottom(float startTop, float endTop, float startBottom,
                                                  float endBottom, float time,
                                                  engine::RectTransform* rect,
                                                  std::function<void()> finished = {});
  // Keeps the vertical offsets the rectangle has now: the lower-left corner's
  // x offset goes from startLeft to endLeft, the upper-right corner's from
  // startRight to endRight.
  engine::TweenHandle MoveUIHorizontalByTopAndBottom(float startLeft, float endLeft,
                                                     float startRight, float endRight, float time,
                                                     engine::RectTransform* rect,
                                                     std::function<void()> finished = {});
  // Puts the anchored position's y at startPosY at once (x kept), then moves
  // it to endPosY over `time` seconds.
  engine::TweenHandle MoveUIVerticalByAnchoredPosition3D(float startPosY, float endPosY, float time,
                                                         engine::RectTransform* rect,
                                                         std::function<void()> finished = {});

 private:
  friend class SingletonBase<UIMotionTools>;
  UIMotionTools() = default;
};

}  // namespace net::quillfen
