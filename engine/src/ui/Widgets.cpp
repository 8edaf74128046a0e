/*
 * Implements the UI widgets: images and text that draw, canvas groups that fade or lock a subtree,
 * and buttons, toggles and sliders that react to the pointer. Drawing takes the rect's laid-out
 * corners, converts them to screen space through the UiDrawContext and hands a filled record to
 * the renderer. Input combines a widget's own flag with the canvas groups above it before changing
 * state. Toggle and slider setters funnel into one Set, which updates the visuals before raising
 * the event. Fields writes members directly, so it repeats the clamping and leaves resource
 * loading for later. The JSON codecs at the end map two enums to names.
 */
#include "engine/Widgets.hpp"

#include <algorithm>
#include <cmath>

#include "UiInternal.hpp"
#include "engine/Application.hpp"
#include "engine/Fields.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"

namespace engine {

// The topmost node is left out because the loop stops at a node without a parent: Root/Panel/Icon
// gives "Panel/Icon". A parentless node yields its own name, and null yields an empty string.
std::string NodePath(const Node* node) {
  std::string path;
  for (const Node* n = node; n && n->Parent(); n = n->Parent())
    path = path.empty() ? n->Name() : n->Name() + "/" + path;
  return path.empty() && node ? node->Name() : path;
}

// ---- elements ----

RectTransform* UiElement::GetRect() const {
  Node* n = GetNode();
  return n ? n->GetComponent<RectTransform>() : nullptr;
}

void UiElement::ElementFields(FieldVisitor& v) {
  v("color", color_);
  v("raycastTarget", raycastTarget_);
  v("hitSize", hitSize_);
}

// hitSize_ can only enlarge the touch area, axis by axis around the same centre. A 20x60 rect with
// hitSize_ 44x44 becomes 44x60. Without a rect all four corners are zero.
std::array<Vec2, 4> UiElement::HitCorners() const {
  auto* rt = GetRect();
  if (!rt) return {};
  std::array<Vec2, 4> q = rt->CornersAsLaidOut();
  if (hitSize_.x <= 0 && hitSize_.y <= 0) return q;
  // Corners: bottom-left, top-left, top-right, bottom-right.
  Vec2 centre = (q[0] + q[2]) * 0.5f;
  Vec2 up = q[1] - q[0], right = q[3] - q[0];
  float h = up.Length(), w = right.Length();
  // A rect with no height or width has no direction to normalise, so the unit axes stand in and
  // avoid dividing by zero.
  Vec2 upDir = h > 0 ? up / h : Vec2{0, 1};
  Vec2 rightDir = w > 0 ? right / w : Vec2{1, 0};
  Vec2 hw = rightDir * (std::max(w, hitSize_.x) / 2), hh = upDir * (std::max(h, hitSize_.y) / 2);
  return {centre - hw - hh, centre - hw + hh, centre + hw + hh, centre + hw - hh};
}

// ---- image ----

void Image::ResolvePending() const {
  // Paths read by Fields wait here until an application exists to load them. Each path is cleared
  // even when the load fails, so the error is logged once and not on every draw.
  if (!Application::HasCurrent()) return;
  auto& store = Application::Current().Resources();
  if (!spritePath_.empty()) {
    sprite_ = store.Load<Sprite>(spritePath_);
    if (!sprite_) log::Error(spriteWhere_ + ": no sprite \"" + spritePath_ + "\"");
    spritePath_.clear();
  }
  if (!materialPath_.empty()) {
    material_ = store.Load<Material>(materialPath_);
    if (!material_) log::Error(materialWhere_ + ": no material \"" + materialPath_ + "\"");
    materialPath_.clear();
  }
}

void Image::OnWake() {
  ResolvePending();
}

const std::shared_ptr<Sprite>& Image::GetSprite() const {
  ResolvePending();
  return sprite_;
}

// The pending path must go first, otherwise the next ResolvePending would replace this sprite with
// the one named earlier.
void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  spritePath_.clear();
  sprite_ = std::move(sprite);
}

// Loads at once instead of leaving a pending path. An empty path removes the sprite and counts as
// success; a failed load returns false and leaves no sprite, since the old one has already been
// replaced.
bool Image::SetSprite(std::string_view path) {
  spritePath_.clear();
  if (path.empty()) {
    sprite_.reset();
    return true;
  }
  sprite_ = Application::Current().Resources().Load<Sprite>(path);
  if (!sprite_)
    log::Error("Image on " + NodePath(GetNode()) + ": no sprite \"" + std::string(path) + "\"");
  return sprite_ != nullptr;
}

void Image::SetNativeSize() {
  auto* rt = GetRect();
  // One sprite pixel becomes one unit of rect size.
  if (const auto& s = GetSprite(); s && rt)
    rt->SetSize({static_cast<float>(s->Width()), static_cast<float>(s->Height())});
}

const std::shared_ptr<Material>& Image::GetMaterial() const {
  ResolvePending();
  return material_;
}

void Image::SetMaterial(std::shared_ptr<Material> material) {
  materialPath_.clear();
  material_ = std::move(material);
}

// Follows the same rules as the path version of SetSprite: empty clears and succeeds, failure
// leaves no material.
bool Image::SetMaterial(std::string_view path) {
  materialPath_.clear();
  if (path.empty()) {
    material_.reset();
    return true;
  }
  material_ = Application::Current().Resources().Load<Material>(path);
  if (!material_)
    log::Error("Image on " + NodePath(GetNode()) + ": no material \"" + std::string(path) + "\"");
  return material_ != nullptr;
}

void Image::DrawUi(const UiDrawContext& ctx) {
  auto* rt = GetRect();
  if (!rt || !ctx.renderer) return;
  ResolvePending();
  Color tint = ctx.Apply(color_);
  // The fill amount matters only when a fill method is set; with None, an amount of zero still
  // draws the whole image.
  if (tint.a <= 0 || (fill_ != FillMethod::None && fillAmount_ <= 0)) return;
  auto c = rt->CornersAsLaidOut();
  if (preserveAspect_ && sprite_ && sprite_->Width() > 0 && sprite_->Height() > 0) {
    // Fit the sprite's proportions inside the rect, centred.
    Vec2 u = c[3] - c[0], v = c[1] - c[0];
    float uw = u.Length(), vh = v.Length();
    float aspect = static_cast<float>(sprite_->Width()) / static_cast<float>(sprite_->Height());
    if (uw > 0 && vh > 0) {
      float fu = 1, fv = 1;
      // The axis with room to spare is shrunk. A square sprite in a 200x100 rect has 2 > 1, so fu
      // = 100 * 1 / 200 = 0.5, and the origin moves by a quarter of the width: a 100x100 picture
      // starting 50 in.
      if (uw / vh > aspect)
        fu = vh * aspect / uw;
      else
        fv = uw / aspect / vh;
      Vec2 origin = c[0] + u * ((1 - fu) / 2) + v * ((1 - fv) / 2);
      u = u * fu;
      v = v * fv;
      c = {origin, origin + v, origin + u + v, origin + u};
    }
  }
  SpriteDraw d;
  // The record borrows raw pointers while the image keeps ownership. An image without a sprite is
  // still submitted, with a null sprite.
  d.sprite = sprite_.get();
  for (std::size_t i = 0; i < 4; ++i) d.corners[i] = ctx.ToScreen(c[i]);
  d.tint = tint;
  d.fill = fill_;
  d.fillAmount = fillAmount_;
  d.material = material_.get();
  ctx.renderer->DrawSprite(d);
}

void Image::Fields(FieldVisitor& v) {
  ElementFields(v);
  // The visitor gets an empty local string, so when it writes nothing the current sprite stays. A
  // path it does write is only stored, and ResolvePending loads it later.
  std::string path;
  v("sprite", path);
  if (!path.empty()) {
    spritePath_ = path;
    // The location is copied now because the load, and any error message about it, happens after
    // this visit.
    spriteWhere_ = v.Where() + ".sprite";
    sprite_.reset();
  }
  path.clear();
  v("material", path);
  if (!path.empty()) {
    materialPath_ = path;
    materialWhere_ = v.Where() + ".material";
    material_.reset();
  }
  v("fillMethod", fill_);
  v("fillAmount", fillAmount_);
  fillAmount_ = Clamp01(fillAmount_);
  v("preserveAspect", preserveAspect_);
}

// ---- text ----

HAlign HorizontalOf(TextAlign a) {
  // Splits the nine-way alignment by column, as VerticalOf does by row: UpperRight is Right here
  // and Top there.
  switch (a) {
    case TextAlign::UpperLeft:
    case TextAlign::MiddleLeft:
    case TextAlign::LowerLeft:
      return HAlign::Left;
    case TextAlign::UpperRight:
    case TextAlign::MiddleRight:
    case TextAlign::LowerRight:
      return HAlign::Right;
    default:
      return HAlign::Center;
  }
}

VAlign VerticalOf(TextAlign a) {
  switch (a) {
    case TextAlign::UpperLeft:
    case TextAlign::UpperCenter:
    case TextAlign::UpperRight:
      return VAlign::Top;
    case TextAlign::LowerLeft:
    case TextAlign::LowerCenter:
    case TextAlign::LowerRight:
      return VAlign::Bottom;
    default:
      return VAlign::Middle;
  }
}

// Sizes here are unscaled. PreferredSize measures with them as they are, while DrawUi multiplies
// its own copy by the canvas scale.
TextStyle Text::Style() const {
  TextStyle s;
  s.size = fontSize_;
  s.color = color_;
  s.h = HorizontalOf(alignment_);
  s.v = VerticalOf(alignment_);
  s.wrap = wrap_;
  s.bold = bold_;
  s.letterSpacing = letterSpacing_;
  s.lineSpacing = lineSpacing_;
  s.outline = outlineColor_;
  s.outlineWidth = outlineWidth_;
  return s;
}

Vec2 Text::PreferredSize(float maxWidth) const {
  if (!Application::HasCurrent()) return {};
  // A width of zero or less means "use the rect's current width".
  if (maxWidth <= 0)
    if (auto* rt = GetRect()) maxWidth = rt->Size().x;
  return Application::Current().GetPlatform().GetRenderer().MeasureText(text_, Style(), maxWidth);
}

void Text::DrawUi(const UiDrawContext& ctx) {
  auto* rt = GetRect();
  if (!rt || !ctx.renderer || text_.empty()) return;
  TextDraw d;
  d.style = Style();
  d.style.color = ctx.Apply(color_);
  if (d.style.color.a <= 0) return;
  // One factor takes lengths to screen size: canvasScale 1.5 and scale 2 turn font size 20 into
  // 60.
  float k = ctx.canvasScale * ctx.scale;
  d.style.size *= k;
  d.style.letterSpacing *= k;
  d.style.outlineWidth *= k;
  // The text colour went through ctx.Apply, but the outline did not, so the group fade is applied
  // to it here.
  d.style.outline.a *= ctx.alpha;
  auto c = rt->CornersAsLaidOut();
  // The text box is axis-aligned, so the four screen corners are reduced to their bounds. A
  // rotated rect gets the upright box that encloses it.
  Vec2 lo = ctx.ToScreen(c[0]), hi = lo;
  for (auto& p : c) {
    Vec2 s = ctx.ToScreen(p);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
  }
  d.box = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  d.text = text_;
  d.charOffsets = EffectiveCharOffsets();
  // Effects work in unscaled units, so their offsets are scaled only now, like the letter spacing.
  for (float& o : d.charOffsets) o *= k;
  ctx.renderer->DrawText(d);
}

std::vector<float> Text::EffectiveCharOffsets() const {
  // Effects modify a copy, so charOffsets_ keeps its own values and nothing accumulates from frame
  // to frame. They run in component order, each seeing the result of the one before.
  std::vector<float> offsets = charOffsets_;
  if (Node* node = GetNode())
    for (auto& c : node->Components())
      if (auto* effect = dynamic_cast<TextEffect*>(c.get()); effect && c->IsActiveAndEnabled())
        GuardedCall(c->TypeName(), "text effect",
                    [&] { effect->ModifyCharOffsets(*this, offsets); });
  return offsets;
}

void Text::Fields(FieldVisitor& v) {
  ElementFields(v);
  v("text", text_);
  v("fontSize", fontSize_);
  v("alignment", alignment_);
  v("wrap", wrap_);
  v("letterSpacing", letterSpacing_);
  v("lineSpacing", lineSpacing_);
  v("bold", bold_);
  v("outlineColor", outlineColor_);
  v("outlineWidth", outlineWidth_);
}

// ---- canvas group ----

float CanvasGroup::AlphaAt(const Node* node) {
  // Alphas multiply up the parent chain, including groups on the node itself: 0.5 inside 0.5 gives
  // 0.25. Disabled groups are skipped, and a null node gives 1.
  float a = 1;
  for (const Node* n = node; n; n = n->Parent())
    for (auto* g : n->GetComponents<CanvasGroup>())
      if (g->IsActiveAndEnabled()) a *= g->alpha_;
  return a;
}

// A single active group that is not interactable locks everything below it; a group deeper down
// cannot unlock it again.
bool CanvasGroup::InteractableAt(const Node* node) {
  for (const Node* n = node; n; n = n->Parent())
    for (auto* g : n->GetComponents<CanvasGroup>())
      if (g->IsActiveAndEnabled() && !g->interactable_) return false;
  return true;
}

void CanvasGroup::Fields(FieldVisitor& v) {
  v("alpha", alpha_);
  alpha_ = Clamp01(alpha_);
  v("interactable", interactable_);
  v("blocksRaycasts", blocksRaycasts_);
}

// ---- button ----

void Button::Interactable(bool on) {
  interactable_ = on;
  // A press in progress is dropped, so the button does not come back looking pressed when it is
  // enabled again.
  if (!on) pressed_ = false;
}

bool Button::IsInteractable() const {
  return interactable_ && CanvasGroup::InteractableAt(GetNode());
}

// Pointer clicks end up here too, so a click made from code obeys the same checks as one made by
// the user.
void Button::Click() {
  if (IsActiveAndEnabled() && IsInteractable()) onClick_.Invoke();
}

void Button::OnPointerDown(const PointerEvent&) {
  if (IsInteractable()) pressed_ = true;
}

// Release is unconditional: a button locked in the middle of a press must still let go.
void Button::OnPointerUp(const PointerEvent&) {
  pressed_ = false;
}

void Button::OnPointerClick(const PointerEvent&) {
  Click();
}

void Button::OnPressLeave(const PointerEvent&) {
  pressed_ = false;
}

// The button may have been locked while the pointer was outside, hence the second check.
void Button::OnPressReturn(const PointerEvent&) {
  if (IsInteractable()) pressed_ = true;
}

void Button::Fields(FieldVisitor& v) {
  v("interactable", interactable_);
  v("disabledColor", disabledColor_);
  v("pressedScale", pressedScale_);
}

// ---- toggle ----

bool Toggle::IsInteractable() const {
  return interactable_ && CanvasGroup::InteractableAt(GetNode());
}

void Toggle::IsOn(bool on) {
  Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  Set(on, false);
}

// The graphic is refreshed even when the value is unchanged. The set hears of a toggle turning on
// before the listeners do, so they already see the others off. The notify flag covers this toggle
// only: those switched off by the set still raise their events.
void Toggle::Set(bool on, bool notify) {
  bool changed = on != isOn_;
  isOn_ = on;
  ShowGraphic();
  if (!changed) return;
  if (on && IsActiveAndEnabled())
    if (auto* set = group_.Get()) set->TurnedOn(this);
  if (notify) onValueChanged_.Invoke(on);
}

void Toggle::ShowGraphic() {
  // A graphic that is the toggle's own node is left alone, because deactivating it would switch
  // off the toggle as well.
  if (Node* g = graphic_.Get(); g && g != GetNode()) g->SetActive(isOn_);
}

void Toggle::Graphic(Node* node) {
  graphic_ = Weak<Node>(node);
  ShowGraphic();
}

void Toggle::Group(ToggleSet* set) {
  // The old set is left before the new one is joined. A disabled toggle only remembers its set and
  // joins in OnEnable, so members are toggles that have been enabled.
  if (auto* old = group_.Get()) old->Remove(this);
  group_ = Weak<ToggleSet>(set);
  if (set && IsActiveAndEnabled()) {
    set->Add(this);
    if (isOn_) set->TurnedOn(this);
  }
}

// Fields writes isOn_ without going through Set, so the loaded state reaches the graphic and the
// set here. If several toggles of one set load as on, the last one enabled stays on.
void Toggle::OnEnable() {
  ShowGraphic();
  if (auto* set = group_.Get()) {
    set->Add(this);
    if (isOn_) set->TurnedOn(this);
  }
}

// The toggle keeps its isOn_ value but is no longer a member, so others turning on do not change
// it while it is disabled.
void Toggle::OnDisable() {
  if (auto* set = group_.Get()) set->Remove(this);
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (!IsInteractable()) return;
  ToggleSet* set = group_.Get();
  // Stops a click from leaving the set with nothing on. Code calling IsOn(false) is not held to
  // this.
  if (isOn_ && set && !set->AllowSwitchOff()) return;
  IsOn(!isOn_);
}

void Toggle::Fields(FieldVisitor& v) {
  v("isOn", isOn_);
  v("interactable", interactable_);
  v("graphic", graphic_);
  v("group", group_);
}

// Group and OnEnable may both add the same toggle, so duplicates are ignored. Expired entries are
// swept out on the way.
void ToggleSet::Add(Toggle* t) {
  std::erase_if(members_, [](auto& w) { return !w; });
  for (auto& m : members_)
    if (m.Get() == t) return;
  members_.emplace_back(t);
}

void ToggleSet::Remove(Toggle* t) {
  std::erase_if(members_, [&](auto& w) { return !w || w.Get() == t; });
}

void ToggleSet::TurnedOn(Toggle* t) {
  // Iterates over a copy because switching a toggle off runs its listeners, which may add or
  // remove members. The calls do not recurse back here, since Set reports to the set only when
  // turning on.
  auto members = members_;
  for (auto& m : members)
    if (Toggle* other = m.Get(); other && other != t && other->isOn_) other->Set(false, true);
}

Toggle* ToggleSet::ActiveToggle() const {
  for (auto& m : members_)
    if (Toggle* t = m.Get(); t && t->IsActiveAndEnabled() && t->IsOn()) return t;
  return nullptr;
}

void ToggleSet::Fields(FieldVisitor& v) {
  v("allowSwitchOff", allowSwitchOff_);
}

// ---- slider ----

bool Slider::IsInteractable() const {
  return interactable_ && CanvasGroup::InteractableAt(GetNode());
}

void Slider::Value(float v) {
  Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

// The comparison uses the clamped value, so setting 1.5 on a slider already at 1 raises no event.
void Slider::Set(float v, bool notify) {
  v = v >= 0 ? std::min(v, 1.0f) : 0.0f;  // NaN reads as 0
  bool changed = v != value_;
  value_ = v;
  UpdateVisuals();
  if (changed && notify) onValueChanged_.Invoke(v);
}

// The fill stretches by moving its right anchor, while the handle has both x anchors put on the
// value. The y anchors are kept.
void Slider::UpdateVisuals() {
  if (auto* fill = fill_.Get()) {
    Vec2 a = fill->AnchorMax();
    if (a.x != value_) fill->AnchorMax({value_, a.y});
  }
  if (auto* handle = handle_.Get()) {
    Vec2 lo = handle->AnchorMin(), hi = handle->AnchorMax();
    if (lo.x != value_ || hi.x != value_) handle->Anchors({value_, lo.y}, {value_, hi.y});
  }
}

void Slider::FillRect(RectTransform* rect) {
  fill_ = Weak<RectTransform>(rect);
  UpdateVisuals();
}

void Slider::HandleRect(RectTransform* rect) {
  handle_ = Weak<RectTransform>(rect);
  UpdateVisuals();
}

void Slider::SetFromPointer(Vec2 p) {
  // The value runs along the fill's parent rect (the fill area), or the slider's own.
  RectTransform* area = nullptr;
  if (auto* fill = fill_.Get())
    if (Node* parent = fill->GetNode()->Parent()) area = parent->GetComponent<RectTransform>();
  if (!area) area = GetNode()->GetComponent<RectTransform>();
  if (!area) return;
  // Projects the pointer onto the bottom edge, which also works for a rotated area. With corners
  // at (100,50) and (300,50), a pointer at (150,80) gives 50 * 200 / 40000 = 0.25. Positions past
  // the ends fall outside 0..1 and are clamped by Set.
  auto c = area->WorldCorners();
  Vec2 axis = c[3] - c[0], rel = p - c[0];
  float len2 = axis.x * axis.x + axis.y * axis.y;
  if (len2 <= 0) return;
  Value((rel.x * axis.x + rel.y * axis.y) / len2);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  if (IsInteractable()) SetFromPointer(e.canvasPosition);
}

void Slider::OnDrag(const PointerEvent& e) {
  if (IsInteractable()) SetFromPointer(e.canvasPosition);
}

void Slider::Fields(FieldVisitor& v) {
  v("value", value_);
  // The visitor bypasses Set, so the same clamp is repeated for a loaded value.
  value_ = value_ >= 0 ? std::min(value_, 1.0f) : 0.0f;
  v("interactable", interactable_);
  v("fill", fill_);
  v("handle", handle_);
}

}  // namespace engine

// ---- field codecs ----

namespace engine::json {

namespace {
// The position of the matching name becomes the enum value. On failure out is untouched and error
// lists what was expected.
template <class E, std::size_t N>
bool ReadName(const Value& v, E& out, std::string& error, const char* const (&names)[N],
              const char* expected) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    for (std::size_t i = 0; i < N; ++i)
      if (EqualsIgnoreCase(s, names[i])) {
        out = static_cast<E>(i);
        return true;
      }
  }
  error = std::string("expected one of ") + expected;
  return false;
}

// Both tables must follow the order of their enums, because reading casts the index to the enum
// and writing uses the enum as the index without a range check. A new enum value needs a name
// here.
const char* const kFillNames[] = {"none", "horizontal", "vertical", "radial"};
const char* const kAlignNames[] = {"upperLeft",  "upperCenter",  "upperRight",
                                   "middleLeft", "middleCenter", "middleRight",
                                   "lowerLeft",  "lowerCenter",  "lowerRight"};
}  // namespace

bool Codec<FillMethod>::Read(const Value& v, FillMethod& out, std::string& error) {
  // An extra spelling accepted on reading only; Write takes its names from the table.
  if (v.is_string() && EqualsIgnoreCase(v.get<std::string>(), "radial360")) {
    out = FillMethod::Radial360;
    return true;
  }
  return ReadName(v, out, error, kFillNames, "\"none\", \"horizontal\", \"vertical\", \"radial\"");
}

Value Codec<FillMethod>::Write(const FillMethod& m) {
  return Value(kFillNames[static_cast<int>(m)]);
}

bool Codec<TextAlign>::Read(const Value& v, TextAlign& out, std::string& error) {
  return ReadName(v, out, error, kAlignNames, "\"upperLeft\" .. \"lowerRight\"");
}

Value Codec<TextAlign>::Write(const TextAlign& a) {
  return Value(kAlignNames[static_cast<int>(a)]);
}

}  // namespace engine::json
