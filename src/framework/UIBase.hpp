// The base of every panel of the game.
//
// When the panel's node wakes, UIBase walks the panel's own node and its active
// descendants and registers each node whose name holds a kind marker, in one
// name-keyed map per kind:
//
//   btn_ -> buttons      (engine::Button)       txt_ -> texts   (engine::Text)
//   img_ -> images       (engine::Image)        tog_ -> toggles (engine::Toggle)
//   sli_ -> sliders      (engine::Slider)       cv_  -> canvasGroups (engine::CanvasGroup)
//   con_ -> containers   (the engine::Node itself)
//
// A marker matches anywhere in the name, and one node can enter several maps
// ("img_btn_Start" is both an image and a button). A node without the widget
// its marker promises is registered with an empty entry. Nodes inactive at
// wake are not registered; widgets created later are registered only through
// AddSavedComponent.
//
// The panel's code then addresses its widgets by full node name. A name that
// is not registered changes nothing and, while the setting IsDebugMode is on,
// writes an error line made of a fixed text directly followed by the name.
//
// Subclasses that need a wake step of their own override OnWake and call the
// base step first, so the maps are filled before they are used:
//
//   void OnWake() override {
//     UIBase::OnWake();
//     AddClickListener("btn_Close", [this] { HidePanel(); });
//   }
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Node.hpp"
#include "engine/Object.hpp"
#include "engine/Resources.hpp"
#include "engine/Widgets.hpp"

namespace net::quillfen {

class UIBase : public engine::Component {
 public:
  template <class T>
  using WidgetMap = std::map<std::string, engine::Weak<T>, std::less<>>;

  // Resource path of the grey material that gives images their disabled look.
  static constexpr std::string_view kGreyMaterialPath = "prefab/Material/UIGrey";

  // ---- registration ----

  // Registers one node by its name's markers (for widgets made after the wake).
  void AddSavedComponent(engine::Node* node);
  // For every marker in `name`: destroys the node registered under it in that
  // kind's map and removes the entry.
  void DestroySavedComponent(std::string_view name);
  // The widget of kind T registered under `name`; null when the name is absent,
  // its widget is gone, or T is not one of the seven kinds. Logs nothing.
  template <class T>
  T* GetSavedComponent(std::string_view name) const {
    if constexpr (IsKind<T>()) {
      const auto& map = MapOf<T>();
      auto it = map.find(name);
      return it == map.end() ? nullptr : it->second.Get();
    } else {
      (void)name;
      return nullptr;
    }
  }

  // ---- widget access (all by full node name) ----

  void SetText(std::string_view name, std::string text);
  // Sets the sprite, then sizes the image to the sprite's own pixel size.
  void ChangeImageSprite(std::string_view name, std::shared_ptr<engine::Sprite> sprite);
  void ChangeImageFillAmount(std::string_view name, float amount);
  void ChangeImageColor(std::string_view name, engine::Color color);
  // Clamps to [0, 1].
  void SetSliderValue(std::string_view name, float value);
  // 0 when not registered.
  float GetSliderValue(std::string_view name) const;
  // Leaves the button with exactly this one handler among those added by
  // code; the handlers of the panel's design stay.
  void AddClickListener(std::string_view name, std::function<void()> callback);
  void AddOnToggleValueChange(std::string_view name, std::function<void(bool)> callback);
  // Sets the toggle (its change handlers run when the state changes). A name
  // that is not registered is always reported, whatever IsDebugMode says.
  void ChangeToggleValue(std::string_view name, bool value);
  // Whether the toggle is on; false (reported) when the name is not registered.
  bool GetToggleValue(std::string_view name) const;

  // Activates / deactivates the node of the widget of kind T registered under
  // `name`: T is engine::Button, Text, Image, Toggle, Slider or Node.
  template <class T>
  void ShowUI(std::string_view name) {
    SetWidgetActive<T>(name, true);
  }
  template <class T>
  void HideUI(std::string_view name) {
    SetWidgetActive<T>(name, false);
  }

  // ---- disabled look ----

  // Greys the image registered under `name`.
  void DisableUIImage(std::string_view name);
  // Greys `image` unless its node's name is in `exclude`.
  void DisableUIImage(engine::Image* image, const std::vector<std::string>& exclude = {});
  // Gives the image registered under `name` its normal drawing back.
  void EnableUIImage(std::string_view name);
  // Resets `image`'s material unless it is null or its node's name is in `exclude`.
  void EnableUIImage(engine::Image* image, const std::vector<std::string>& exclude = {});

  // ---- panel visibility ----

  virtual void ShowPanel();
  virtual void HidePanel();

  // Read access to the maps (tests and tools).
  const WidgetMap<engine::Button>& Buttons() const { return buttons; }
  const WidgetMap<engine::Text>& Texts() const { return texts; }
  const WidgetMap<engine::Image>& Images() const { return images; }
  const WidgetMap<engine::Toggle>& Toggles() const { return toggles; }
  const WidgetMap<engine::Slider>& Sliders() const { return sliders; }
  const WidgetMap<engine::CanvasGroup>& CanvasGroups() const { return canvasGroups; }
  const WidgetMap<engine::Node>& Containers() const { return containers; }
  const std::shared_ptr<engine::Material>& ImageUIDisableMaterial() const {
    return imageUIDisableMaterial;
  }

 protected:
  // The base wake step: empties the maps, then FindUI. Subclasses that
  // override it call UIBase::OnWake() first.
  void OnWake() override;
  // Registers the panel's own node and every active descendant, depth-first.
  void FindUI();
  // For a panel filled before it wakes (made under a node still switched off):
  // registers its widgets now, as its wake would, and its wake then keeps them,
  // so that children the filling hid stay known.
  void FindUIBeforeWake();

  WidgetMap<engine::Button> buttons;
  WidgetMap<engine::Text> texts;
  WidgetMap<engine::Image> images;
  WidgetMap<engine::Toggle> toggles;
  WidgetMap<engine::Slider> sliders;
  WidgetMap<engine::CanvasGroup> canvasGroups;
  WidgetMap<engine::Node> containers;
  std::shared_ptr<engine::Material> imageUIDisableMaterial;

 private:
  bool foundBeforeWake_ = false;
  enum class Kind { Button, Text, Image, Toggle, Slider, CanvasGroup, Container };

  template <class T>
  static constexpr bool IsKind() {
    return std::is_same_v<T, engine::Button> || std::is_same_v<T, engine::Text> ||
           std::is_same_v<T, engine::Image> || std::is_same_v<T, engine::Toggle> ||
           std::is_same_v<T, engine::Slider> || std::is_same_v<T, engine::CanvasGroup> ||
           std::is_same_v<T, engine::Node>;
  }
  template <class T>
  const WidgetMap<T>& MapOf() const {
    if constexpr (std::is_same_v<T, engine::Button>)
      return buttons;
    else if constexpr (std::is_same_v<T, engine::Text>)
      return texts;
    else if constexpr (std::is_same_v<T, engine::Image>)
      return images;
    else if constexpr (std::is_same_v<T, engine::Toggle>)
      return toggles;
    else if constexpr (std::is_same_v<T, engine::Slider>)
      return sliders;
    else if constexpr (std::is_same_v<T, engine::CanvasGroup>)
      return canvasGroups;
    else
      return containers;
  }

  template <class T>
  void SetWidgetActive(std::string_view name, bool active) {
    static_assert(IsKind<T>() && !std::is_same_v<T, engine::CanvasGroup>,
                  "ShowUI/HideUI serve buttons, texts, images, toggles, sliders and nodes");
    engine::Node* node = nullptr;
    if constexpr (std::is_same_v<T, engine::Node>) {
      node = GetSavedComponent<T>(name);
    } else if (auto* widget = GetSavedComponent<T>(name)) {
      node = widget->GetNode();
    }
    if (!node) {
      ReportMissing("对应组件不存在", name);
      return;
    }
    node->SetActive(active);
  }

  // Registers `node` under every marker of `order` found in its name.
  void Register(engine::Node& node, const std::vector<Kind>& order);
  // Debug-mode error line: `text` directly followed by `name`.
  static void ReportMissing(std::string_view text, std::string_view name);
  engine::Material* GreyMaterial();
};

}  // namespace net::quillfen
