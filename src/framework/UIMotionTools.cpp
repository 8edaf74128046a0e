/*
 * Turns each motion into a tween of one number from 0 to 1, which a lambda maps onto the
 * rectangle. A null rectangle is refused with a logged error and an empty handle, and `finished`
 * is then not called. Otherwise the method reads or sets the starting state and hands its lambda
 * to Run, which starts the tween and returns its handle. No state is kept here between calls, and
 * this code does not stop a motion already running on the same rectangle.
 */
#include "framework/UIMotionTools.hpp"

#include <utility>

#include "engine/Log.hpp"
#include "engine/Object.hpp"

namespace net::quillfen {

namespace {

constexpr const char* kNoTarget = "未设置移动对象";

// Runs `step` with v from 0 to 1 over `time`, tied to the rectangle's life.
engine::TweenHandle Run(engine::RectTransform* rect, float time,
                        std::function<void(engine::RectTransform&, float)> step,
                        std::function<void()> finished) {
  // The weak reference is looked up at every step, so a step that comes after the rectangle is
  // gone does nothing instead of writing through a dangling pointer.
  engine::Weak<engine::RectTransform> target(rect);
  auto handle = engine::Tweens::Float(0, 1, time, [target, step = std::move(step)](float v) {
    if (auto* r = target.Get()) step(*r, v);
  });
  handle.SetOwner(engine::Weak<engine::Object>(rect));
  if (finished) handle.OnComplete(std::move(finished));
  return handle;
}

float Lerp(float from, float to, float v) {
  return from + (to - from) * v;
}

}  // namespace

engine::TweenHandle UIMotionTools::MoveUIVerticaByTopAndBottom(float startTop, float endTop,
                                                               float startBottom, float endBottom,
                                                               float time,
                                                               engine::RectTransform* rect,
                                                               std::function<void()> finished) {
  if (!rect) {
    engine::log::Error(kNoTarget);
    return {};
  }
  const float minX = rect->OffsetMin().x, maxX = rect->OffsetMax().x;
  return Run(
      rect, time,
      [=](engine::RectTransform& r, float v) {
        // With startTop -100, endTop 0 and v 0.25 the new y is -100 + 100 * 0.25 = -75. minX was
        // read before the start, so a change made to that x during the motion is overwritten.
        r.OffsetMin({minX, Lerp(startTop, endTop, v)});
        r.OffsetMax({maxX, Lerp(startBottom, endBottom, v)});
      },
      std::move(finished));
}

engine::TweenHandle UIMotionTools::MoveUIHorizontalByTopAndBottom(float startLeft, float endLeft,
                                                                  float startRight, float endRight,
                                                                  float time,
                                                                  engine::RectTransform* rect,
                                                                  std::function<void()> finished) {
  if (!rect) {
    engine::log::Error(kNoTarget);
    return {};
  }
  const float minY = rect->OffsetMin().y, maxY = rect->OffsetMax().y;
  return Run(
      rect, time,
      [=](engine::RectTransform& r, float v) {
        r.OffsetMin({Lerp(startLeft, endLeft, v), minY});
        r.OffsetMax({Lerp(startRight, endRight, v), maxY});
      },
      std::move(finished));
}

engine::TweenHandle UIMotionTools::MoveUIVerticalByAnchoredPosition3D(
    float startPosY, float endPosY, float time, engine::RectTransform* rect,
    std::function<void()> finished) {
  if (!rect) {
    engine::log::Error(kNoTarget);
    return {};
  }
  rect->AnchoredPosition({rect->AnchoredPosition().x, startPosY});
  return Run(
      rect, time,
      [=](engine::RectTransform& r, float v) {
        // x is read afresh at each step, so other code may change it during the motion.
        r.AnchoredPosition({r.AnchoredPosition().x, Lerp(startPosY, endPosY, v)});
      },
      std::move(finished));
}

}  // namespace net::quillfen
