// The UI canvas: a portrait 1080 x 1920 reference layout scaled to the screen.
//
// A canvas covers the whole game area, origin bottom-left together with the
// screen's. Its width is 1080 canvas pixels on screens as tall as 9:16 or
// taller (a 1080 x 2340 phone gets a 1080 x 2340 canvas), otherwise its height
// is 1920 (a wide window gets a wider canvas). UI world coordinates, node
// positions of UI nodes included, are canvas pixels.
#pragma once

#include <optional>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Platform.hpp"

namespace engine {

inline constexpr float kCanvasReferenceWidth = 1080;
inline constexpr float kCanvasReferenceHeight = 1920;

// How canvases cover a screen: screen pixel = canvas pixel * scale.
struct CanvasFit {
  float scale = 1;
  Vec2 size{kCanvasReferenceWidth, kCanvasReferenceHeight};  // canvas pixels
  Vec2 ToCanvas(Vec2 screenPoint) const { return screenPoint / scale; }
  Vec2 ToScreen(Vec2 canvasPoint) const { return canvasPoint * scale; }
};

CanvasFit FitCanvas(ScreenSize screen);
// The fit for the current application's screen.
CanvasFit CurrentCanvasFit();
// Screen pixels of the game area <-> canvas pixels, for the current screen.
Vec2 ScreenToCanvas(Vec2 screenPoint);
Vec2 CanvasToScreen(Vec2 canvasPoint);

class Node;
// Screen point of the centre of a UI node's rectangle, where a finger taps it;
// none for a null node or one without a RectTransform.
std::optional<Vec2> ScreenCenterOf(const Node* node);

class FieldVisitor;

// Sits on the root node of a UI tree. The node gets a RectTransform (added
// when missing) that the canvas keeps covering the whole screen. Canvases are
// drawn before the world when `beforeWorld`, after it otherwise; within each
// of the two, by sort order and then in scene order. A canvas below another
// canvas is drawn as part of it (its own sort order is not used).
class Canvas final : public Component {
 public:
  int SortOrder() const { return sortOrder_; }
  void SortOrder(int order) { sortOrder_ = order; }
  bool BeforeWorld() const { return beforeWorld_; }
  void BeforeWorld(bool before) { beforeWorld_ = before; }

  CanvasFit Fit() const { return CurrentCanvasFit(); }
  Vec2 Size() const { return Fit().size; }
  float Scale() const { return Fit().scale; }
  Vec2 ScreenToCanvas(Vec2 screenPoint) const { return Fit().ToCanvas(screenPoint); }
  Vec2 CanvasToScreen(Vec2 canvasPoint) const { return Fit().ToScreen(canvasPoint); }

  // True when no ancestor node carries a running canvas.
  bool IsRoot() const;

  void Fields(FieldVisitor& v) override;

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int sortOrder_ = 0;
  bool beforeWorld_ = false;
};

}  // namespace engine
