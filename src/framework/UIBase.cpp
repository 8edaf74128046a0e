/*
 * Fills a panel's name-keyed widget maps and serves the panel's later calls from them. On wake the
 * maps are emptied and the node tree is walked; Register reads the markers in each visited node's
 * name and Put stores a weak reference in the matching maps. The setters and getters then look a
 * name up and act on the widget, or report the name when nothing live is found. Because the maps
 * hold weak references, a widget destroyed elsewhere reads as null rather than dangling.
 */
#include "framework/UIBase.hpp"

#include <algorithm>
#include <string>

#include "engine/Log.hpp"
#include "framework/DebugLog.hpp"
#include "framework/ResourceLoadTools.hpp"

namespace net::quillfen {

namespace {

// Compares whole node names, not markers or parts. An image without a node is never excluded.
bool Excluded(const engine::Node* node, const std::vector<std::string>& exclude) {
  return node && std::find(exclude.begin(), exclude.end(), node->Name()) != exclude.end();
}

// Adds `entry` under `name`. Names must be unique per kind within a panel: a
// second live widget under a name already taken is reported and the first one
// kept. An empty or destroyed entry gives way to the new one.
template <class T>
void Put(UIBase::WidgetMap<T>& map, const std::string& name, T* entry, std::string_view kind) {
  // An existing entry is left untouched by try_emplace, so this one lookup either inserts the
  // widget or finds the earlier holder of the name.
  auto [it, inserted] = map.try_emplace(name, engine::Weak<T>(entry));
  // Registering the same widget twice is silent, and so is a null entry where the stored one is
  // already empty.
  if (inserted || it->second.Get() == entry) return;
  if (!it->second) {
    it->second = engine::Weak<T>(entry);
    return;
  }
  engine::log::Error("UIBase: two " + std::string(kind) + " named \"" + name +
                     "\" in one panel; the first one is kept");
}

}  // namespace

void UIBase::OnWake() {
  if (foundBeforeWake_) return;  // the widgets are known already (FindUIBeforeWake)
  // Put keeps the first live widget under a name, so leftovers from an earlier search would win
  // over the widgets found now.
  buttons.clear();
  texts.clear();
  images.clear();
  toggles.clear();
  sliders.clear();
  canvasGroups.clear();
  containers.clear();
  FindUI();
}

void UIBase::FindUIBeforeWake() {
  if (HasWoken() || foundBeforeWake_) return;
  // The qualified call skips a subclass's override, so only the maps are filled and the subclass's
  // own wake step does not run early.
  UIBase::OnWake();
  // Set only after the search, because OnWake returns at once when this flag is true.
  foundBeforeWake_ = true;
}

void UIBase::FindUI() {
  // Each kind has its own map, so this order sets the sequence of lookups and error lines for a
  // node, not which maps it enters.
  static const std::vector<Kind> order{Kind::Button,   Kind::Text,   Kind::Image,
                                       Kind::Toggle,   Kind::Slider, Kind::CanvasGroup,
                                       Kind::Container};
  // The panel is waking, so its node is active; below it, a node counts as
  // active when it and every node between it and the panel are switched on.
  // (The engine updates the children's activity only after this wake step.)
  std::function<void(engine::Node&)> visit = [&](engine::Node& node) {
    // Leaving here skips the whole subtree of a node about to be destroyed, not just the node
    // itself.
    if (node.IsDestroyPending()) return;
    Register(node, order);
    for (auto& child : node.Children())
      if (child->ActiveSelf()) visit(*child);
  };
  if (auto* own = GetNode()) visit(*own);
}

// Takes this one node only: its children are not visited and its active state is not checked. A
// null node is ignored.
void UIBase::AddSavedComponent(engine::Node* node) {
  static const std::vector<Kind> order{Kind::Text,     Kind::Image,  Kind::Toggle,
                                       Kind::Button,   Kind::Slider, Kind::CanvasGroup,
                                       Kind::Container};
  if (!node) return;
  Register(*node, order);
}

void UIBase::Register(engine::Node& node, const std::vector<Kind>& order) {
  const std::string& name = node.Name();
  // The match is a plain substring search, so a node named "icon_Gold" enters containers, because
  // "icon_" includes "con_". A name without a marker enters no map.
  auto has = [&](std::string_view marker) { return name.find(marker) != std::string::npos; };
  for (Kind kind : order) {
    switch (kind) {
      case Kind::Button:
        if (has("btn_")) Put(buttons, name, node.GetComponent<engine::Button>(), "buttons");
        break;
      case Kind::Text:
        if (has("txt_")) Put(texts, name, node.GetComponent<engine::Text>(), "texts");
        break;
      case Kind::Image:
        if (has("img_")) Put(images, name, node.GetComponent<engine::Image>(), "images");
        break;
      case Kind::Toggle:
        if (has("tog_")) Put(toggles, name, node.GetComponent<engine::Toggle>(), "toggles");
        break;
      case Kind::Slider:
        if (has("sli_")) Put(sliders, name, node.GetComponent<engine::Slider>(), "sliders");
        break;
      case Kind::CanvasGroup:
        if (has("cv_"))
          Put(canvasGroups, name, node.GetComponent<engine::CanvasGroup>(), "canvas groups");
        break;
      case Kind::Container:
        if (has("con_")) Put(containers, name, &node, "containers");
        break;
    }
  }
}

// Runs one drop per kind, so "img_btn_Start" loses its entry in both buttons and images. A name
// without a marker does nothing and reports nothing.
void UIBase::DestroySavedComponent(std::string_view name) {
  bool missing = false;
  auto drop = [&](auto& map, std::string_view marker) {
    if (name.find(marker) == std::string_view::npos) return;
    auto it = map.find(name);
    if (it == map.end()) {
      missing = true;
      return;
    }
    // The pointer is read before the erase, which destroys the weak reference it comes from.
    auto* widget = it->second.Get();
    map.erase(it);
    // An empty entry is removed without destroying a node and does not count as missing.
    if (!widget) return;
    // Containers store the node itself, while the other maps store a component whose node must be
    // fetched first. The choice is made at compile time because the two types need different
    // calls.
    if constexpr (std::is_same_v<std::remove_pointer_t<decltype(widget)>, engine::Node>)
      widget->Destroy();
    else if (auto* node = widget->GetNode())
      node->Destroy();
  };
  drop(buttons, "btn_");
  drop(texts, "txt_");
  drop(images, "img_");
  drop(toggles, "tog_");
  drop(sliders, "sli_");
  drop(canvasGroups, "cv_");
  drop(containers, "con_");
  // Misses are gathered so that a name with several markers gives one error line, even when other
  // maps did hold it.
  if (missing)
    engine::log::Error("UIBase: DestroySavedComponent: \"" + std::string(name) +
                       "\" is not registered in every map its name marks");
}

void UIBase::ReportMissing(std::string_view text, std::string_view name) {
  std::string line(text);
  line += name;
  debuglog::Error(line);
}

void UIBase::SetText(std::string_view name, std::string text) {
  if (auto* label = GetSavedComponent<engine::Text>(name))
    label->SetText(std::move(text));
  else
    ReportMissing("文本组件不存在", name);
}

void UIBase::ChangeImageSprite(std::string_view name, std::shared_ptr<engine::Sprite> sprite) {
  auto* image = GetSavedComponent<engine::Image>(name);
  if (!image) return ReportMissing("图片组件不存在", name);
  image->SetSprite(std::move(sprite));
  // Comes after SetSprite because the size is taken from the sprite now in place.
  image->SetNativeSize();
}

void UIBase::ChangeImageFillAmount(std::string_view name, float amount) {
  if (auto* image = GetSavedComponent<engine::Image>(name))
    image->FillAmount(amount);
  else
    ReportMissing("图片组件不存在", name);
}

void UIBase::ChangeImageColor(std::string_view name, engine::Color color) {
  if (auto* image = GetSavedComponent<engine::Image>(name))
    image->SetColor(color);
  else
    ReportMissing("图片组件不存在", name);
}

void UIBase::SetSliderValue(std::string_view name, float value) {
  // A value of 1.3 reaches the slider as 1, and -0.2 as 0.
  if (auto* slider = GetSavedComponent<engine::Slider>(name))
    slider->Value(std::clamp(value, 0.0f, 1.0f));
  else
    ReportMissing("进度条名称不存在", name);
}

float UIBase::GetSliderValue(std::string_view name) const {
  if (auto* slider = GetSavedComponent<engine::Slider>(name)) return slider->Value();
  ReportMissing("进度条名称不存在", name);
  // Callers cannot tell this 0 from a registered slider that stands at 0.
  return 0;
}

void UIBase::AddClickListener(std::string_view name, std::function<void()> callback) {
  auto* button = GetSavedComponent<engine::Button>(name);
  if (!button) return ReportMissing("按钮名称不存在", name);
  // Without this, calling the method again for the same button would make one click run both the
  // old and the new callback.
  button->OnClick().RemoveAllCodeListeners();
  button->OnClick().AddListener(std::move(callback));
}

// Unlike AddClickListener, this removes nothing first, so repeated calls add further listeners.
void UIBase::AddOnToggleValueChange(std::string_view name, std::function<void(bool)> callback) {
  if (auto* toggle = GetSavedComponent<engine::Toggle>(name))
    toggle->OnValueChanged().AddListener(std::move(callback));
  else
    ReportMissing("开关名称不存在", name);
}

void UIBase::ChangeToggleValue(std::string_view name, bool value) {
  if (auto* toggle = GetSavedComponent<engine::Toggle>(name))
    toggle->IsOn(value);
  else
    engine::log::Error("开关名称不存在");
}

bool UIBase::GetToggleValue(std::string_view name) const {
  if (auto* toggle = GetSavedComponent<engine::Toggle>(name)) return toggle->IsOn();
  engine::log::Error("开关名称不存在" + std::string(name));
  return false;
}

// Loads the material on first need and keeps it for this panel. A failed load leaves the member
// null, so the next call tries again and logs again.
engine::Material* UIBase::GreyMaterial() {
  if (!imageUIDisableMaterial) {
    imageUIDisableMaterial =
        ResourceLoadTools::Instance().Load<engine::Material>(kGreyMaterialPath);
    if (!imageUIDisableMaterial)
      engine::log::Error("UIBase: the grey material " + std::string(kGreyMaterialPath) +
                         " is missing; images keep their normal look");
  }
  return imageUIDisableMaterial.get();
}

void UIBase::DisableUIImage(std::string_view name) {
  if (auto* image = GetSavedComponent<engine::Image>(name)) {
    DisableUIImage(image);
  } else {
    engine::log::Error("图片组件不存在" + std::string(name));
  }
}

void UIBase::DisableUIImage(engine::Image* image, const std::vector<std::string>& exclude) {
  if (!image || Excluded(image->GetNode(), exclude)) return;
  // The returned pointer serves only as a test; the image receives the shared pointer, so the
  // panel's greyed images share one material.
  if (GreyMaterial()) image->SetMaterial(imageUIDisableMaterial);
}

void UIBase::EnableUIImage(std::string_view name) {
  // An unregistered name gives null, which the overload ignores, so nothing is logged here, unlike
  // in DisableUIImage.
  EnableUIImage(GetSavedComponent<engine::Image>(name));
}

void UIBase::EnableUIImage(engine::Image* image, const std::vector<std::string>& exclude) {
  if (!image || Excluded(image->GetNode(), exclude)) return;
  // The material in use before greying is not remembered, so this selects the image's default
  // drawing.
  image->SetMaterial(nullptr);
}

void UIBase::ShowPanel() {
  if (auto* node = GetNode()) node->SetActive(true);
}

// Only the node's active state changes. The maps stay filled, so a hidden panel's widgets can
// still be reached by name.
void UIBase::HidePanel() {
  if (auto* node = GetNode()) node->SetActive(false);
}

}  // namespace net::quillfen
