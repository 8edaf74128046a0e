// UI widgets: images, text labels, buttons, toggles, sliders, canvas groups.
//
// Elements (images and labels) draw in their canvas's phase, in depth-first
// scene order, so later siblings cover earlier ones. Each is drawn over its
// node's RectTransform; a widget on a node without one draws nothing and takes
// no presses.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Json.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "engine/Scene.hpp"
#include "engine/UiPointer.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

class FieldVisitor;
class RectTransform;

// ---- handler lists ----

// Names a handler added by code, so that it can be replaced or removed.
struct ListenerId {
  const void* owner = nullptr;
  std::string name;
  bool operator==(const ListenerId&) const = default;
};

// The handlers of one widget event. Handlers that belong to the widget's
// design (set up with its template) are kept apart from those added by code:
// code may drop all of its own handlers without touching the design's.
template <class... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void AddDesignListener(Handler handler) { design_.push_back(std::move(handler)); }
  // Adds a code handler under `id`, replacing one already under that id.
  void AddListener(ListenerId id, Handler handler) {
    for (auto& [key, h] : code_)
      if (key == id) {
        h = std::move(handler);
        return;
      }
    code_.emplace_back(std::move(id), std::move(handler));
  }
  // Adds a code handler under a new id, which it returns.
  ListenerId AddListener(Handler handler) {
    ListenerId id{this, "#" + std::to_string(++counter_)};
    code_.emplace_back(id, std::move(handler));
    return id;
  }
  bool RemoveListener(const ListenerId& id) {
    return std::erase_if(code_, [&](auto& entry) { return entry.first == id; }) > 0;
  }
  void RemoveAllCodeListeners() { code_.clear(); }
  void RemoveAllListeners() {
    code_.clear();
    design_.clear();
  }
  std::size_t DesignListenerCount() const { return design_.size(); }
  std::size_t CodeListenerCount() const { return code_.size(); }

  // Runs the design handlers, then the code handlers, each in the order added.
  // A handler that throws is logged and the others still run; handlers added
  // or removed meanwhile count from the next call.
  void Invoke(Args... args) const {
    auto design = design_;
    auto code = code_;
    for (auto& h : design)
      if (h) GuardedCall("UI handler", [&] { h(args...); });
    for (auto& entry : code)
      if (entry.second) GuardedCall("UI handler", [&] { entry.second(args...); });
  }

 private:
  std::vector<Handler> design_;
  std::vector<std::pair<ListenerId, Handler>> code_;
  int counter_ = 0;
};

// ---- drawing ----

// What an element needs to draw itself (the UI system fills it in).
struct UiDrawContext {
  Renderer* renderer = nullptr;
  float canvasScale = 1;  // canvas pixels -> screen pixels
  float scale = 1;        // p -> p * scale + offset in canvas pixels (pressed buttons)
  Vec2 offset;
  float alpha = 1;                   // product of the canvas groups above
  Color stateTint = Color::White();  // the node's button state (pressed, disabled)
  Vec2 ToScreen(Vec2 canvasPoint) const { return (canvasPoint * scale + offset) * canvasScale; }
  Color Apply(Color c) const {
    return {c.r * stateTint.r, c.g * stateTint.g, c.b * stateTint.b, c.a * stateTint.a * alpha};
  }
};

// Base of the drawn widgets.
class UiElement : public Component {
 public:
  Color GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  // Whether presses and the UI ray cast find this element.
  bool RaycastTarget() const { return raycastTarget_; }
  void RaycastTarget(bool on) { raycastTarget_ = on; }
  // The least size of the area presses find this element in, canvas pixels:
  // its rect grown about its centre where it is smaller (a small drawing with
  // a fingertip-sized target). 0 x 0 by default: the rect itself.
  Vec2 HitSize() const { return hitSize_; }
  void HitSize(Vec2 size) { hitSize_ = size; }
  // The area presses find this element in, as laid out (canvas pixels).
  std::array<Vec2, 4> HitCorners() const;
  RectTransform* GetRect() const;

  virtual void DrawUi(const UiDrawContext& context) = 0;

 protected:
  explicit UiElement(Color color) : color_(color) {}
  void ElementFields(FieldVisitor& v);

  Color color_;
  bool raycastTarget_ = true;
  Vec2 hitSize_;
};

// A sprite stretched over the rect (or a plain quad in its colour without
// one). Template fields: "sprite" and "material" (resource paths), "color",
// "fillMethod" ("none", "horizontal", "vertical", "radial"), "fillAmount",
// "raycastTarget", "hitSize", "preserveAspect".
class Image final : public UiElement {
 public:
  Image() : UiElement(Color::White()) {}

  const std::shared_ptr<Sprite>& GetSprite() const;
  void SetSprite(std::shared_ptr<Sprite> sprite);
  // Loads the sprite by resource path; false (and logged) when there is none.
  bool SetSprite(std::string_view path);
  void SetSprite(std::nullptr_t) { SetSprite(std::shared_ptr<Sprite>()); }
  // Resizes the rect to the sprite's own pixel size.
  void SetNativeSize();

  const std::shared_ptr<Material>& GetMaterial() const;
  // Null: the default drawing.
  void SetMaterial(std::shared_ptr<Material> material);
  bool SetMaterial(std::string_view path);
  void SetMaterial(std::nullptr_t) { SetMaterial(std::shared_ptr<Material>()); }

  FillMethod Fill() const { return fill_; }
  void Fill(FillMethod method) { fill_ = method; }
  float FillAmount() const { return fillAmount_; }
  void FillAmount(float amount) { fillAmount_ = Clamp01(amount); }
  bool PreserveAspect() const { return preserveAspect_; }
  void PreserveAspect(bool on) { preserveAspect_ = on; }

  void DrawUi(const UiDrawContext& context) override;
  void Fields(FieldVisitor& v) override;

 protected:
  void OnWake() override;

 private:
  void ResolvePending() const;

  mutable std::shared_ptr<Sprite> sprite_;
  mutable std::shared_ptr<Material> material_;
  // Paths from the template, loaded when first needed, with the template place.
  mutable std::string spritePath_, materialPath_, spriteWhere_, materialWhere_;
  FillMethod fill_ = FillMethod::None;
  float fillAmount_ = 1;
  bool preserveAspect_ = false;
};

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
HAlign HorizontalOf(TextAlign a);
VAlign VerticalOf(TextAlign a);

class Text;

// Mixed into a component that moves the characters of its node's text label
// each time the label is drawn (a spacing or wave effect). The label's layout
// stays as it is; only where each character is drawn moves.
class TextEffect {
 public:
  virtual ~TextEffect() = default;
  // `offsets` holds one x shift per code point of the label's text (line
  // breaks included), in canvas pixels, as the label and the effects before
  // this one left it; the effect may resize it.
  virtual void ModifyCharOffsets(const Text& label, std::vector<float>& offsets) = 0;
};

// A text label laid out in the rect by the backend's font (Chinese glyphs
// included). Sizes are canvas pixels. Template fields: "text", "fontSize",
// "color", "alignment" ("upperLeft" .. "lowerRight"), "wrap",
// "letterSpacing", "lineSpacing", "bold", "outlineColor", "outlineWidth",
// "raycastTarget", "hitSize". Running components of the node that implement TextEffect
// adjust the characters' places when it is drawn.
class Text final : public UiElement {
 public:
  Text() : UiElement(Color::Black()) {}

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  float FontSize() const { return fontSize_; }
  void FontSize(float size) { fontSize_ = size; }
  TextAlign Alignment() const { return alignment_; }
  void Alignment(TextAlign a) { alignment_ = a; }
  bool Wrap() const { return wrap_; }
  void Wrap(bool on) { wrap_ = on; }
  float LetterSpacing() const { return letterSpacing_; }
  void LetterSpacing(float pixels) { letterSpacing_ = pixels; }
  float LineSpacing() const { return lineSpacing_; }
  void LineSpacing(float factor) { lineSpacing_ = factor; }
  bool Bold() const { return bold_; }
  void Bold(bool on) { bold_ = on; }
  Color OutlineColor() const { return outlineColor_; }
  void OutlineColor(Color c) { outlineColor_ = c; }
  float OutlineWidth() const { return outlineWidth_; }
  void OutlineWidth(float pixels) { outlineWidth_ = pixels; }
  // Extra x shift of each character when drawn, canvas pixels: one entry per
  // code point of the text, line breaks included; missing entries count as 0.
  const std::vector<float>& CharOffsets() const { return charOffsets_; }
  void CharOffsets(std::vector<float> offsets) { charOffsets_ = std::move(offsets); }
  // The shifts the next drawing uses: CharOffsets() as adjusted by the
  // running TextEffect components of the node, in component order.
  std::vector<float> EffectiveCharOffsets() const;

  // The style in canvas pixels, colours as set.
  TextStyle Style() const;
  // Size the text takes in canvas pixels, wrapped at maxWidth when wrapping (0: the rect's width).
  Vec2 PreferredSize(float maxWidth = 0) const;

  void DrawUi(const UiDrawContext& context) override;
  void Fields(FieldVisitor& v) override;

 private:
  std::string text_;
  float fontSize_ = 36;
  TextAlign alignment_ = TextAlign::MiddleCenter;
  bool wrap_ = true;
  float letterSpacing_ = 0;
  float lineSpacing_ = 1;
  bool bold_ = false;
  Color outlineColor_ = Color::Clear();
  float outlineWidth_ = 0;
  std::vector<float> charOffsets_;
};

// Opacity and interactivity of a node and its subtree. Template fields:
// "alpha", "interactable", "blocksRaycasts".
class CanvasGroup final : public Component {
 public:
  float Alpha() const { return alpha_; }
  void Alpha(float a) { alpha_ = Clamp01(a); }
  bool Interactable() const { return interactable_; }
  void Interactable(bool on) { interactable_ = on; }
  // False: nothing in the subtree is found by presses or the UI ray cast.
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void BlocksRaycasts(bool on) { blocksRaycasts_ = on; }

  // Product of the alphas of the running groups on the node and its ancestors.
  static float AlphaAt(const Node* node);
  // False when a running group on the node or an ancestor is not interactable.
  static bool InteractableAt(const Node* node);

  void Fields(FieldVisitor& v) override;

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
};

// A push button. Presses are found through an element on its node or below
// (usually an image on the same node). While pressed, the button and its
// subtree are drawn scaled by "pressedScale" (0.94) about its centre and the
// elements of its own node darker, from the frame of the press on. The press
// look goes when the press ends, when its pointer slides off the button (it
// comes back if the pointer returns before release) and when the press becomes
// a drag; then no click follows either. When it cannot be used and has a
// "disabledColor", those elements are tinted by that colour.
// Template fields: "interactable", "disabledColor", "pressedScale".
class Button final : public Component, public PointerHandler {
 public:
  UiEvent<>& OnClick() { return onClick_; }
  bool Interactable() const { return interactable_; }
  void Interactable(bool on);
  // Interactable itself and not inside a canvas group that is not.
  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }
  const std::optional<Color>& DisabledColor() const { return disabledColor_; }
  void DisabledColor(std::optional<Color> c) { disabledColor_ = c; }
  float PressedScale() const { return pressedScale_; }
  void PressedScale(float s) { pressedScale_ = s; }
  // Runs the click handlers as a click would (nothing when not interactable).
  void Click();

  unsigned PointerKinds() const override {
    return pointer::kDown | pointer::kUp | pointer::kClick | pointer::kPressOver;
  }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;
  void OnPressLeave(const PointerEvent& e) override;
  void OnPressReturn(const PointerEvent& e) override;
  void Fields(FieldVisitor& v) override;

  static constexpr Color kPressedTint{0.8f, 0.8f, 0.8f, 1};

 protected:
  void OnDisable() override { pressed_ = false; }

 private:
  UiEvent<> onClick_;
  std::optional<Color> disabledColor_;
  float pressedScale_ = 0.94f;
  bool interactable_ = true;
  bool pressed_ = false;
};

class ToggleSet;

// An on/off switch flipped by a click. The optional "graphic" node is shown
// while it is on. In a set (the "group" field names a node with a ToggleSet)
// turning one on turns the others off. Template fields: "isOn",
// "interactable", "graphic", "group".
class Toggle final : public Component, public PointerHandler {
 public:
  bool IsOn() const { return isOn_; }
  // Changes the state and, when it changed, runs the change handlers.
  void IsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  UiEvent<bool>& OnValueChanged() { return onValueChanged_; }
  bool Interactable() const { return interactable_; }
  void Interactable(bool on) { interactable_ = on; }
  bool IsInteractable() const;
  Node* Graphic() const { return graphic_.Get(); }
  void Graphic(Node* node);
  ToggleSet* Group() const { return group_.Get(); }
  void Group(ToggleSet* set);

  unsigned PointerKinds() const override { return pointer::kDown | pointer::kUp | pointer::kClick; }
  void OnPointerClick(const PointerEvent& e) override;
  void Fields(FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ToggleSet;
  void Set(bool on, bool notify);
  void ShowGraphic();

  UiEvent<bool> onValueChanged_;
  Weak<Node> graphic_;
  Weak<ToggleSet> group_;
  bool isOn_ = false;
  bool interactable_ = true;
};

// Keeps at most one of its toggles on. Template field: "allowSwitchOff"
// (false: the toggle that is on cannot be clicked off).
class ToggleSet final : public Component {
 public:
  bool AllowSwitchOff() const { return allowSwitchOff_; }
  void AllowSwitchOff(bool on) { allowSwitchOff_ = on; }
  // The running toggle of the set that is on, if any.
  Toggle* ActiveToggle() const;
  void Fields(FieldVisitor& v) override;

 private:
  friend class Toggle;
  void Add(Toggle* t);
  void Remove(Toggle* t);
  void TurnedOn(Toggle* t);

  std::vector<Weak<Toggle>> members_;
  bool allowSwitchOff_ = false;
};

// A value from 0 to 1. The "fill" rect's anchorMax.x follows the value (so a
// fill anchored from 0 grows with it) and the optional "handle" rect's anchors
// sit at x = value. Pressing and dragging across the slider sets the value
// from the pointer when it is interactable. Template fields: "value",
// "interactable", "fill", "handle".
class Slider final : public Component, public PointerHandler {
 public:
  float Value() const { return value_; }
  // Clamps to [0, 1]; runs the change handlers when the value changed.
  void Value(float v);
  void SetValueWithoutNotify(float v);
  UiEvent<float>& OnValueChanged() { return onValueChanged_; }
  bool Interactable() const { return interactable_; }
  void Interactable(bool on) { interactable_ = on; }
  bool IsInteractable() const;
  RectTransform* FillRect() const { return fill_.Get(); }
  void FillRect(RectTransform* rect);
  RectTransform* HandleRect() const { return handle_.Get(); }
  void HandleRect(RectTransform* rect);

  unsigned PointerKinds() const override { return pointer::kDown | pointer::kAnyDrag; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void Fields(FieldVisitor& v) override;

 protected:
  void OnEnable() override { UpdateVisuals(); }

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void SetFromPointer(Vec2 canvasPoint);

  UiEvent<float> onValueChanged_;
  Weak<RectTransform> fill_;
  Weak<RectTransform> handle_;
  float value_ = 0;
  bool interactable_ = true;
};

}  // namespace engine

namespace engine::json {

// "none", "horizontal", "vertical", "radial"
template <>
struct Codec<FillMethod> {
  static bool Read(const Value& v, FillMethod& out, std::string& error);
  static Value Write(const FillMethod& m);
};
// "upperLeft", "upperCenter", ..., "middleCenter", ..., "lowerRight"
template <>
struct Codec<TextAlign> {
  static bool Read(const Value& v, TextAlign& out, std::string& error);
  static Value Write(const TextAlign& a);
};

}  // namespace engine::json
