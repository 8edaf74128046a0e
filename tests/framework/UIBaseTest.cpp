// The panel base: registration by name markers, widget access by name, the
// disabled look, and the debug-mode messages for names that are not there.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Ui.hpp"
#include "engine/Widgets.hpp"
#include "framework/UIBase.hpp"
#include "support/TestApp.hpp"

using engine::Node;
using net::quillfen::UIBase;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::WriteFile;

namespace {

// A panel whose protected maps tests may read as they are.
struct Panel : UIBase {
  // Counts wakes, so a test can tell a panel that is shown again from one that walks its nodes
  // again.
  int wakes = 0;
  void OnWake() override {
    // The base does the registration in its own wake, so the override has to pass the call on or
    // the maps would stay empty.
    UIBase::OnWake();
    ++wakes;
  }
};

// Builds panels on a fresh app whose settings have debug mode on or off.
class PanelTest : public ::testing::Test {
 protected:
  // Has to come before any node is built. The settings file is written ahead of the app so that
  // debug mode is already decided when panels run, and tests that need further assets write them
  // before calling this.
  void Start(bool debug) {
    WriteFile(assets.Path(), "Json/GameSetting/GameSetting.json",
              std::string(R"({"IsDebugMode": )") + (debug ? "true" : "false") + "}");
    WriteFile(assets.Path(), "Prefab/Material/UIGrey.mat.json", R"({"shader": "grey"})");
    t = std::make_unique<TestApp>(assets.Path());
    engine::RegisterUiComponents();
  }
  // Makes a node with a RectTransform and then the listed components, added from left to right. An
  // empty list is allowed and gives a plain node, as used for containers and for the text node
  // that has no label.
  template <class... W>
  Node* Widget(const std::string& name, Node* parent) {
    Node* n = Node::Create(name, parent);
    n->AddComponent<engine::RectTransform>();
    (n->AddComponent<W>(), ...);
    return n;
  }
  // The panel of the registration cases:
  //   con_Panel
  //     btn_Start (Button)    txt_Title (Text)    img_btn_Icon (Image, Button)
  //     con_Box / txt_Inner (Text)
  //     sli_Level (Slider)    tog_Sound (Toggle)  cv_Fade (CanvasGroup)
  //     Off (inactive) / txt_UnderOff (Text);  txt_Off (inactive Text)
  //     txt_NoLabel (no Text)
  Panel* Build() {
    root = Node::Create("con_Panel");
    root->AddComponent<engine::RectTransform>();
    Widget<engine::Image, engine::Button>("btn_Start", root);
    Widget<engine::Text>("txt_Title", root);
    Widget<engine::Image, engine::Button>("img_btn_Icon", root);
    Node* box = Widget<>("con_Box", root);
    inner = Widget<engine::Text>("txt_Inner", box)->GetComponent<engine::Text>();
    Widget<engine::Slider>("sli_Level", root);
    Widget<engine::Toggle>("tog_Sound", root);
    Widget<engine::CanvasGroup>("cv_Fade", root);
    Node* off = Widget<>("Off", root);
    Widget<engine::Text>("txt_UnderOff", off);
    // Switched off through the parent: the text below is active in itself but not in the
    // hierarchy, which is the second way of being inactive at wake, next to a node that is
    // switched off itself.
    off->SetActive(false);
    offText = Widget<engine::Text>("txt_Off", root);
    offText->SetActive(false);
    Widget<>("txt_NoLabel", root);
    // Added last on purpose: attaching the panel wakes it, and registration sees only the nodes
    // that exist at that moment.
    return root->AddComponent<Panel>();
  }
  // Joins a map's keys with single spaces in iteration order; an empty map gives an empty string.
  // The expected strings in the tests are alphabetical, so they count on a sorted map.
  template <class Map>
  static std::string Keys(const Map& map) {
    std::string s;
    for (auto& [k, v] : map) s += (s.empty() ? "" : " ") + k;
    return s;
  }

  // Declared before the app, so the files are removed only after the app has been torn down.
  TempDir assets;
  std::unique_ptr<TestApp> t;
  // Plain pointers into the node tree, null until Build fills them.
  Node* root = nullptr;
  Node* offText = nullptr;
  engine::Text* inner = nullptr;
};

TEST_F(PanelTest, WakeRegistersActiveNodesByMarkersAnywhereInTheirNames) {
  Start(true);
  Panel* p = Build();
  // One node can enter several maps: img_btn_Icon carries two markers and appears under buttons
  // and images alike.
  EXPECT_EQ(Keys(p->Buttons()), "btn_Start img_btn_Icon");
  EXPECT_EQ(Keys(p->Images()), "img_btn_Icon") << "btn_Start's image is not marked";
  // The name alone decides about an entry. txt_NoLabel has no Text component and is still listed,
  // while the two inactive texts are missing.
  EXPECT_EQ(Keys(p->Texts()), "txt_Inner txt_NoLabel txt_Title");
  EXPECT_EQ(Keys(p->Containers()), "con_Box con_Panel") << "the panel's own node counts";
  EXPECT_EQ(Keys(p->Sliders()), "sli_Level");
  EXPECT_EQ(Keys(p->Toggles()), "tog_Sound");
  EXPECT_EQ(Keys(p->CanvasGroups()), "cv_Fade");

  p->SetText("txt_Inner", "hello");
  EXPECT_EQ(inner->GetText(), "hello");

  engine::log::Capture log;
  p->SetText("txt_NoLabel", "x");  // registered without a label: nothing to set, no crash
  // A registered name whose component is absent is reported just like an unknown name.
  EXPECT_TRUE(log.Contains("文本组件不存在txt_NoLabel"));

  // Inactive at wake: not registered, so it cannot be shown by name later.
  p->ShowUI<engine::Text>("txt_Off");
  EXPECT_FALSE(offText->ActiveSelf());
  EXPECT_TRUE(log.Contains("对应组件不存在txt_Off"));
  EXPECT_EQ(p->GetSavedComponent<engine::Text>("txt_UnderOff"), nullptr);

  // Hiding and showing the panel keeps the maps without walking again.
  p->HidePanel();
  EXPECT_FALSE(root->ActiveSelf());
  p->ShowPanel();
  EXPECT_TRUE(root->ActiveSelf());
  // Becoming active again does not wake the component a second time, so widgets added in between
  // would not be picked up by showing the panel.
  EXPECT_EQ(p->wakes, 1);
  EXPECT_EQ(Keys(p->Texts()), "txt_Inner txt_NoLabel txt_Title");
}

TEST_F(PanelTest, ShowAndHideUIActivateTheWidgetsNode) {
  Start(false);
  Panel* p = Build();
  Node* title = root->Find("txt_Title");
  // The type argument selects the map to search. The entry stays while the node is hidden, so
  // ShowUI can find it again, unlike a node that was already inactive at wake.
  p->HideUI<engine::Text>("txt_Title");
  EXPECT_FALSE(title->ActiveSelf());
  p->ShowUI<engine::Text>("txt_Title");
  EXPECT_TRUE(title->ActiveSelf());
  // Node as the type argument selects the containers, which have no component of their own to ask
  // for.
  p->HideUI<Node>("con_Box");
  EXPECT_FALSE(root->Find("con_Box")->ActiveSelf());
  p->HideUI<engine::Button>("img_btn_Icon");
  EXPECT_FALSE(root->Find("img_btn_Icon")->ActiveSelf());
}

TEST_F(PanelTest, GetSavedComponentGivesOnlyTheKindAskedFor) {
  // Debug mode is on so that a lookup which did report a miss would leave a line to be seen below.
  Start(true);
  Panel* p = Build();
  engine::log::Capture log;
  EXPECT_EQ(p->GetSavedComponent<engine::Button>("btn_Start"),
            root->Find("btn_Start")->GetComponent<engine::Button>());
  // The name is registered, but as a button; asking for another kind gives null instead of
  // searching the node.
  EXPECT_EQ(p->GetSavedComponent<engine::Text>("btn_Start"), nullptr);
  EXPECT_EQ(p->GetSavedComponent<engine::RectTransform>("btn_Start"), nullptr)
      << "not one of the seven kinds";
  EXPECT_EQ(p->GetSavedComponent<Node>("con_Box"), root->Find("con_Box"));
  EXPECT_EQ(p->GetSavedComponent<Node>("missing"), nullptr);
  EXPECT_TRUE(log.Lines().empty()) << "lookups log nothing";
}

TEST_F(PanelTest, AddClickListenerKeepsOnlyTheLastCodeHandlerAndTheDesignOnes) {
  Start(false);
  Panel* p = Build();
  auto* button = p->GetSavedComponent<engine::Button>("btn_Start");
  std::string calls;
  // Handlers are of two sorts: design ones are kept when code handlers are replaced. This one must
  // survive both calls to AddClickListener.
  button->OnClick().AddDesignListener([&] { calls += "design "; });
  // Attached directly to the button, not through the panel. AddClickListener clears it as well, so
  // it must not be used where several code handlers should run.
  button->OnClick().AddListener([&] { calls += "earlier "; });
  p->AddClickListener("btn_Start", [&] { calls += "first "; });
  p->AddClickListener("btn_Start", [&] { calls += "second "; });
  button->Click();
  EXPECT_EQ(calls, "design second ");
  // The design handler is not part of this count, so one means just the last handler given.
  EXPECT_EQ(button->OnClick().CodeListenerCount(), 1u);
}

TEST_F(PanelTest, SliderValuesAreClampedAndMissingSlidersReadZero) {
  Start(false);
  Panel* p = Build();
  // Pairs of the value set and the value read back: above the range, below it and inside it.
  for (auto [in, out] : {std::pair{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}}) {
    p->SetSliderValue("sli_Level", in);
    EXPECT_FLOAT_EQ(p->GetSliderValue("sli_Level"), out) << "set " << in;
  }
  // A missing slider reads as 0, the same as an empty one, so the value alone does not tell the
  // two apart.
  EXPECT_EQ(p->GetSliderValue("sli_Missing"), 0.0f);
}

TEST_F(PanelTest, ToggleHandlersAddUpAndChangeToggleValueRunsThem) {
  Start(false);
  Panel* p = Build();
  std::string seen;
  // Unlike click handlers, toggle handlers are added to those already there and run in the order
  // they were added.
  p->AddOnToggleValueChange("tog_Sound", [&](bool on) { seen += on ? "a1 " : "a0 "; });
  p->AddOnToggleValueChange("tog_Sound", [&](bool on) { seen += on ? "b1 " : "b0 "; });
  p->ChangeToggleValue("tog_Sound", true);
  EXPECT_TRUE(p->GetToggleValue("tog_Sound"));
  p->ChangeToggleValue("tog_Sound", false);
  // Each change from code runs both handlers with the new value, so a handler that itself sets the
  // toggle has to allow for being called again.
  EXPECT_EQ(seen, "a1 b1 a0 b0 ");
}

// Each operation on a name that is not registered: the message it writes in
// debug mode (the text directly followed by the name).
struct Missing {
  // Names the case in failure messages, since all of them share one loop.
  const char* what;
  // Takes the panel as its base type, so the cases use just what UIBase offers.
  std::function<void(UIBase&)> call;
  const char* message;
};

// The parameter is the debug mode, so the whole table is run once with it and once without.
class MissingNames : public PanelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MissingNames, AreReportedOnlyInDebugModeExceptByChangeToggleValue) {
  const bool debug = GetParam();
  Start(debug);
  Panel* p = Build();
  const Missing cases[] = {
      {"SetText", [](UIBase& u) { u.SetText("txt_X", "a"); }, "文本组件不存在txt_X"},
      {"ChangeImageSprite", [](UIBase& u) { u.ChangeImageSprite("img_X", nullptr); },
       "图片组件不存在img_X"},
      {"ChangeImageFillAmount", [](UIBase& u) { u.ChangeImageFillAmount("img_X", 0.5f); },
       "图片组件不存在img_X"},
      {"ChangeImageColor", [](UIBase& u) { u.ChangeImageColor("img_X", {}); },
       "图片组件不存在img_X"},
      {"SetSliderValue", [](UIBase& u) { u.SetSliderValue("sli_X", 1); }, "进度条名称不存在sli_X"},
      {"GetSliderValue", [](UIBase& u) { (void)u.GetSliderValue("sli_X"); },
       "进度条名称不存在sli_X"},
      {"AddClickListener", [](UIBase& u) { u.AddClickListener("btn_X", [] {}); },
       "按钮名称不存在btn_X"},
      {"AddOnToggleValueChange", [](UIBase& u) { u.AddOnToggleValueChange("tog_X", [](bool) {}); },
       "开关名称不存在tog_X"},
      {"ShowUI", [](UIBase& u) { u.ShowUI<engine::Image>("img_X"); }, "对应组件不存在img_X"},
      {"HideUI", [](UIBase& u) { u.HideUI<Node>("con_X"); }, "对应组件不存在con_X"},
      // Registered as a button, but not as a text: the kind's map decides.
      {"SetText on a button", [](UIBase& u) { u.SetText("btn_Start", "a"); },
       "文本组件不存在btn_Start"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so that the count of one line belongs to this call alone.
    engine::log::Capture log;
    c.call(*p);
    if (debug) {
      // Stops the test if the count is wrong, because the next two checks index the first line.
      ASSERT_EQ(log.Lines().size(), 1u) << c.what;
      EXPECT_EQ(log.Lines()[0].level, engine::log::Level::Error) << c.what;
      EXPECT_EQ(log.Lines()[0].text, c.message) << c.what;
    } else {
      EXPECT_TRUE(log.Lines().empty()) << c.what;
    }
  }
  // Kept out of the table because this operation writes its message whether debug mode is on or
  // off, and the message does not contain the name.
  engine::log::Capture log;
  p->ChangeToggleValue("tog_X", true);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "开关名称不存在") << "without the name, in either mode";
}

INSTANTIATE_TEST_SUITE_P(DebugOnAndOff, MissingNames, ::testing::Bool());

TEST_F(PanelTest, RequiredNamesThatAreMissingAreReportedWithoutHarm) {
  // Debug mode is off, yet three errors are expected: these operations report a missing name in
  // any case.
  Start(false);
  Panel* p = Build();
  engine::log::Capture log;
  // A missing toggle reads as false, besides being reported.
  EXPECT_FALSE(p->GetToggleValue("tog_X"));
  p->DisableUIImage("img_X");
  p->DestroySavedComponent("img_btn_X");
  EXPECT_EQ(log.Count(engine::log::Level::Error), 3u);
  EXPECT_TRUE(log.Contains("开关名称不存在tog_X"));
  EXPECT_TRUE(log.Contains("图片组件不存在img_X"));
  EXPECT_TRUE(log.Contains("img_btn_X"));
}

TEST_F(PanelTest, WidgetsMadeLaterAreRegisteredOnlyWhenAddedAndLeaveWhenDestroyed) {
  Start(false);
  Panel* p = Build();
  Node* late = Widget<engine::Image, engine::Button>("img_btn_Late", root);
  EXPECT_EQ(p->GetSavedComponent<engine::Image>("img_btn_Late"), nullptr);
  // One call applies the same name markers as the wake does, so this node enters the image map and
  // the button map together.
  p->AddSavedComponent(late);
  EXPECT_EQ(p->GetSavedComponent<engine::Image>("img_btn_Late"),
            late->GetComponent<engine::Image>());
  EXPECT_EQ(p->GetSavedComponent<engine::Button>("img_btn_Late"),
            late->GetComponent<engine::Button>());

  // A weak handle can be asked whether the node still exists; the plain pointer must not be used
  // after the destroy.
  engine::Weak<Node> lateHandle(late);
  p->DestroySavedComponent("img_btn_Late");
  // The entries leave both maps at once, although the call names the widget one time, so no lookup
  // can return the component during the frame in which the node goes.
  EXPECT_EQ(p->Images().count("img_btn_Late"), 0u);
  EXPECT_EQ(p->Buttons().count("img_btn_Late"), 0u);
  t->Frames(1);
  EXPECT_FALSE(lateHandle) << "the node is gone";
}

TEST_F(PanelTest, ASecondWidgetUnderATakenNameIsReportedAndTheFirstKept) {
  Start(false);
  // Built by hand instead of by Build, because the duplicate name has to be in the tree before the
  // panel wakes.
  root = Node::Create("Panel");
  Node* first = Widget<engine::Text>("txt_Same", root);
  Node* box = Widget<>("Box", root);
  Widget<engine::Text>("txt_Same", box);
  // Opened before the panel is attached, since the report is written during the registration that
  // this triggers.
  engine::log::Capture log;
  auto* p = root->AddComponent<Panel>();
  // The direct child is kept and the one inside the box is dropped; after this the second text
  // cannot be reached by name.
  EXPECT_EQ(p->GetSavedComponent<engine::Text>("txt_Same"), first->GetComponent<engine::Text>());
  EXPECT_TRUE(log.Contains("txt_Same"));
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
}

TEST_F(PanelTest, ChangeImageSpriteSizesTheImageToTheSprite) {
  // The width and height differ, so swapped axes would be noticed.
  WriteFile(assets.Path(), "Texture/UI/Dot.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="30">)"
            R"(<rect width="48" height="30"/></svg>)");
  Start(false);
  Panel* p = Build();
  auto sprite = engine::Resources().Load<engine::Sprite>("Texture/UI/Dot");
  ASSERT_NE(sprite, nullptr);
  p->ChangeImageSprite("img_btn_Icon", sprite);
  auto* image = p->GetSavedComponent<engine::Image>("img_btn_Icon");
  EXPECT_EQ(image->GetSprite(), sprite);
  // The size is set on the RectTransform of the image's own node, replacing whatever layout size
  // it had before.
  auto size = image->GetNode()->GetComponent<engine::RectTransform>()->Size();
  EXPECT_FLOAT_EQ(size.x, 48);
  EXPECT_FLOAT_EQ(size.y, 30);
}

// The shipped grey material, loaded once per panel, skipping excluded images.
TEST(PanelLook, DisableUIImageGreysImagesOutsideTheExclusionList) {
  // Runs on the real asset directory instead of a temporary one, so it also fails if the grey
  // material is missing there or names another shader.
  TestApp t(testing_support::ShippedAssets());
  Node* root = Node::Create("Panel");
  for (const char* name : {"img_A", "img_B", "img_Keep"}) {
    Node* n = Node::Create(name, root);
    n->AddComponent<engine::RectTransform>();
    n->AddComponent<engine::Image>();
  }
  auto* p = root->AddComponent<UIBase>();
  auto* a = p->GetSavedComponent<engine::Image>("img_A");
  auto* b = p->GetSavedComponent<engine::Image>("img_B");
  auto* keep = p->GetSavedComponent<engine::Image>("img_Keep");
  EXPECT_EQ(p->ImageUIDisableMaterial(), nullptr) << "nothing loaded before the first disable";

  p->DisableUIImage("img_A");
  ASSERT_NE(a->GetMaterial(), nullptr);
  EXPECT_EQ(a->GetMaterial()->shader, "grey");
  // Takes the image itself instead of a name, with a list of node names to leave alone. img_B is
  // not in the list, so it is greyed.
  p->DisableUIImage(b, {"img_Other"});
  // Compares pointers: both images share one material object, so changing it would alter all
  // images the panel has disabled.
  EXPECT_EQ(b->GetMaterial(), a->GetMaterial()) << "one material for the panel";
  p->DisableUIImage(keep, {"img_X", "img_Keep"});
  EXPECT_EQ(keep->GetMaterial(), nullptr);

  // The list works the other way round as well: an excluded image keeps its grey material when
  // others are enabled.
  p->EnableUIImage(b, {"img_B"});
  EXPECT_NE(b->GetMaterial(), nullptr) << "excluded from the enable";
  p->EnableUIImage("img_A");
  // Enabling takes the material off, back to none, as before the disable.
  EXPECT_EQ(a->GetMaterial(), nullptr);
  p->EnableUIImage(nullptr);  // an absent image: nothing
}

}  // namespace
