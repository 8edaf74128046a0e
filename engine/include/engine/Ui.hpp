// The UI layer: canvases, layout rects, widgets, pointer dispatch and the UI
// ray cast.
//
// Start-up: RegisterUiComponents() once (so templates can name the widgets),
// and InstallUi(app) to add the UI system to the frame loop (a canvas that
// wakes without one installs it too).
//
// Each frame, in the pointer step, the UI system lays out every canvas and
// turns the frame's pointer events into widget events (see UiPointer.hpp). In
// the draw step it lays out again and draws the canvases of the phase. Polled
// input (touches, mouse buttons) is in Input.hpp and is kept by the frame
// loop itself.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/Application.hpp"
#include "engine/Canvas.hpp"
#include "engine/RectTransform.hpp"
#include "engine/UiPointer.hpp"
#include "engine/Widgets.hpp"

namespace engine {

// One element found by the UI ray cast. Pointers stay valid for the frame
// (destruction is carried out at its end).
struct UiHit {
  Node* node = nullptr;  // the element's node
  int layer = 0;         // that node's layer
  UiElement* element = nullptr;
  Canvas* canvas = nullptr;  // the root canvas it belongs to
  Vec2 canvasPoint;
};

class UiSystem final : public FrameSystem {
 public:
  explicit UiSystem(Application& app) : app_(app) {}

  // The UI system of `app`, added to it when it has none.
  static UiSystem& Install(Application& app);
  // The current application's UI system, or null.
  static UiSystem* Find();

  // Every raycast-target element under a screen point, topmost first: canvases
  // drawn after the world before those drawn before it, each in reverse
  // drawing order. Inactive nodes, disabled elements and subtrees of canvas
  // groups that do not block raycasts are left out. Background images of
  // canvases drawn before the world are found too, unless they are not
  // raycast targets.
  std::vector<UiHit> Raycast(Vec2 screenPoint);

  // Distance (canvas pixels) a press must move before a drag begins.
  float DragThreshold() const { return dragThreshold_; }
  void DragThreshold(float canvasPixels) { dragThreshold_ = canvasPixels; }
  bool IsPressed(int pointer) const { return presses_.count(pointer) != 0; }

  // Root canvases of one phase in drawing order.
  std::vector<Canvas*> Canvases(bool beforeWorld) const;
  // Lays out every canvas's rects now.
  void LayoutAll();

  // Makes ready the pictures of the images under `root` (and on it), active or not, at
  // the size they take laid out as they are now (Renderer::Prepare): a window or a part
  // shown later draws its first frame without making them.
  void Prepare(Node& root, Renderer& renderer);

  void PointerEvents(const std::vector<PlatformEvent>& events) override;
  void Draw(Renderer& renderer, DrawPhase phase) override;

  // Canvases report themselves while they run.
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);

 private:
  struct Press {
    Vec2 pressScreen, lastScreen;
    Weak<Node> hit;  // topmost element at the press
    Weak<Node> downNode, upNode, clickNode, dragNode, overNode;
    bool dragging = false;
    bool over = true;  // the pointer is over overNode and no drag began
  };

  void Down(int pointer, Vec2 screen);
  void Move(int pointer, Vec2 screen);
  void Up(int pointer, Vec2 screen);
  PointerEvent MakeEvent(int pointer, const Press& p, Vec2 screen) const;
  void DrawTree(Node& node, UiDrawContext context);
  void PrepareTree(Node& node, const UiDrawContext& context);
  void LayoutCanvas(Canvas& canvas);
  static void LayoutTree(Node& node, const Rect& parent, const Vec2* canvasSize);

  Application& app_;
  std::vector<Weak<Canvas>> canvases_;
  std::map<int, Press> presses_;
  float dragThreshold_ = 10;
};

// Adds the UI system to the application (see UiSystem::Install).
UiSystem& InstallUi(Application& app);
// The UI ray cast of the current application at a screen point (nothing
// without a UI system).
std::vector<UiHit> RaycastUi(Vec2 screenPoint);
// UiSystem::Prepare on the current application's renderer (nothing without a UI system).
void PrepareUi(Node& root);
// Registers Canvas, RectTransform, Image, Text, Button, Toggle, ToggleSet,
// Slider and CanvasGroup with the component registry.
void RegisterUiComponents();

}  // namespace engine
