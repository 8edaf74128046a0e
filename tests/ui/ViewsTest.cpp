// Node helpers, animation relays and the small view behaviours.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Animator.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Ui.hpp"
#include "framework/EventCenter.hpp"
#include "support/TestApp.hpp"
#include "ui/AnimEventHelper.hpp"
#include "ui/AnimationEventSender.hpp"
#include "ui/AnimatorExtension.hpp"
#include "ui/ClickScaleCtl.hpp"
#include "ui/DestorySelf.hpp"
#include "ui/LiuHaiPingAdapt.hpp"
#include "ui/TextSpacing.hpp"
#include "ui/TransFormExtension.hpp"

using engine::Node;
using engine::Vec2;
using testing_support::TempDir;
using testing_support::TestApp;
using testing_support::WriteFile;

namespace {

// A canvas on a fresh app, and rects placed by their bottom-left corner.
class ViewTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so no nodes or screen settings made
  // through `t` carry over from one test to the next.
  void SetUp() override {
    engine::RegisterUiComponents();
    engine::InstallUi(t.App());
    canvas = Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  // Anchors and pivot all sit at (0, 0), so the anchored position is the bottom-left corner and
  // the size delta is the full size. The rect {100, 100, 200, 100} thus covers x 100 to 300 and y
  // 100 to 200, with its middle at (200, 150).
  Node* Box(const std::string& name, Node* parent, engine::Rect r) {
    Node* n = Node::Create(name, parent);
    auto* rt = n->AddComponent<engine::RectTransform>();
    rt->Anchors({0, 0}, {0, 0});
    rt->Pivot({0, 0});
    rt->SizeDelta({r.w, r.h});
    rt->AnchoredPosition({r.x, r.y});
    return n;
  }
  // An injected event needs a frame to be handled; running one here lets a test check the effect
  // on its next line.
  void Pointer(engine::PlatformEvent::Type type, Vec2 screen) {
    t.Platform().Inject({type, 0, screen});
    t.Frames(1);
  }

  TestApp t;
  Node* canvas = nullptr;
};

// ---- node helpers ----

TEST_F(ViewTest, FindDescendentTakesTheNearestMatchBreadthFirstFromTheNodeItself) {
  Node* root = Node::Create("Root");
  Node* first = Node::Create("First", root);
  Node::Create("Target", first);  // a grandchild met first in depth-first order
  // This one lies a level higher than the grandchild above, so it has to win although its sibling
  // "First" comes before it.
  Node* child = Node::Create("Target", root);
  Node* twin = Node::Create("Twin", root);
  Node::Create("Twin", root);
  // Only the first twin is switched off. A search that skipped inactive nodes would return the
  // second one and fail the check below.
  twin->SetActive(false);

  EXPECT_EQ(TransFormExtension::FindDescendent(root, "Root"), root);
  EXPECT_EQ(TransFormExtension::FindDescendent(root, "Target"), child);
  EXPECT_EQ(TransFormExtension::FindDescendent(root, "Twin", true), twin)
      << "first in child order, inactive or not";
  EXPECT_EQ(TransFormExtension::FindDescendent(root, "target"), nullptr) << "case-sensitive";
  EXPECT_EQ(TransFormExtension::FindDescendent(nullptr, "Root"), nullptr);
}

TEST_F(ViewTest, GetUICenterIsTheMiddleOfTheWorldCorners) {
  // The corners run from (-1, -2) to (-1 + 4, -2 + 6) = (3, 4), so the middle is (1, 1). It
  // differs from both the corner and the half size (2, 3), which a wrong formula might return.
  Node* n = Box("Rect", canvas, {-1, -2, 4, 6});
  auto c = TransFormExtension::GetUICenter(n->GetComponent<engine::RectTransform>());
  EXPECT_FLOAT_EQ(c.x, 1);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_FLOAT_EQ(c.z, 0);
}

TEST_F(ViewTest, SetParentAndZeroResetsTheLocalTransform) {
  Node* parent = Node::Create("Parent");
  // The parent stands away from the origin to tell local from world zero: clearing the world
  // position instead would leave a local position of (-5, -6, -7).
  parent->Position({5, 6, 7});
  Node* n = Node::Create("Moved");
  // Position, scale and rotation all start away from their reset values, so each of the three
  // checks can fail on its own.
  n->LocalPosition({1, 2, 3});
  n->LocalScale({2, 2, 2});
  n->LocalEuler({0, 90, 0});
  TransFormExtension::SetParentAndZero(n, parent);
  EXPECT_EQ(n->Parent(), parent);
  EXPECT_EQ(n->LocalPosition(), (engine::Vec3{0, 0, 0}));
  EXPECT_EQ(n->LocalScale(), (engine::Vec3{1, 1, 1}));
  EXPECT_EQ(n->LocalRotation(), engine::Quat::Identity());
}

// ---- animation relays ----

const char* kClips = R"({
  "clips": {
    "Leave": {"duration": 0.5, "events": [
      {"time": 0, "function": "SetDisable", "arg": "0"},
      {"time": 0, "function": "SetEnable", "arg": "5"},
      {"time": 0.5, "function": "AnimationStep"},
      {"time": 0.5, "function": "AnimationStep", "arg": "CarLeaveFinished"}
    ]},
    "Honk": {"duration": 0.25}
  }
})";

// The "Leave" clip has two events at its start and two at its end, and the test looks once after
// each pair. "Honk" is there for the length lookup alone.
TEST(AnimationRelays, KeyFrameEventsPublishEventsAndSwitchTargets) {
  TempDir assets;
  WriteFile(assets.Path(), "Anim/Car.anim.json", kClips);
  TestApp t(assets.Path());
  int finished = 0;
  net::quillfen::EventCenter::Instance().AddListener(
      "CarLeaveFinished", net::quillfen::Listener<>(&finished, [&finished] { ++finished; }));

  Node* car = Node::Create("Car");
  Node* light = Node::Create("Light", car);
  Node* other = Node::Create("Other", car);
  auto* helper = car->AddComponent<AnimEventHelper>();
  // The list has one entry, so "0" names the light and "5" is out of range. The other child is
  // left out of it to show that being a child is not enough to be switched.
  helper->targets = {light};
  car->AddComponent<AnimationEventSender>();
  // The capture has to be open before the first frame, because the message about index 5 is logged
  // there.
  engine::log::Capture log;
  auto* animator = car->AddComponent<engine::Animator>();
  animator->ClipsPath("Anim/Car");

  // One frame is enough for the events at time 0 but far too short for those at 0.5, hence the
  // count of 0 below.
  t.Frames(1);
  EXPECT_FALSE(light->ActiveSelf()) << "SetDisable 0";
  EXPECT_TRUE(other->ActiveSelf()) << "index 5 is outside the targets: nothing touched";
  EXPECT_TRUE(log.Contains("AnimEventHelper.SetEnable(5)"));
  EXPECT_EQ(finished, 0);

  // This carries the clip past 0.5, where two "AnimationStep" events wait. Only the one with an
  // argument publishes, under that argument as the event name, so the count is 1 and not 2.
  t.Seconds(0.5);
  EXPECT_EQ(finished, 1) << "the event without a key publishes nothing";
  // The failure text is built only when the check fails. The log then holds at least the line that
  // was found, so back() has something to return.
  EXPECT_FALSE(log.Contains("not handled")) << log.Lines().back().text;

  EXPECT_FLOAT_EQ(AnimatorExtension::GetAnimationLength(animator, "Honk"), 0.25f);
  // A length of -1 means there is none to give, for an unknown clip as well as for a null
  // animator. A caller has to test for it before using the value as a duration.
  EXPECT_EQ(AnimatorExtension::GetAnimationLength(animator, "Missing"), -1);
  EXPECT_EQ(AnimatorExtension::GetAnimationLength(nullptr, "Honk"), -1);
}

// ---- view behaviours ----

TEST_F(ViewTest, LiuHaiPingAdaptKeepsABandFreeOnlyOnScreensTallerThanTwoToOne) {
  struct Case {
    int w, h;
    Vec2 anchored, size;
  };
  // At 1080 wide, 2:1 is a height of 2160, and a screen of exactly that height still gets no band.
  // At 2340 the rect loses 90 units of height and its centre moves down by half of that, 45, so
  // the whole band opens at the top and the bottom edge stays put.
  for (const Case& c : {Case{1080, 2340, {0, -45}, {0, -90}}, Case{1080, 2160, {0, 0}, {0, 0}},
                        Case{1080, 1920, {0, 0}, {0, 0}}}) {
    // The screen is set before the component is added, since the results are read straight
    // afterwards without a frame in between.
    t.Platform().SetScreen({c.w, c.h});
    Node* n = Node::Create("SafeArea", canvas);
    auto* rt = n->AddComponent<engine::RectTransform>();
    rt->FillParent();
    // The odd offset proves that the adapter writes the position even when no band is needed;
    // otherwise the (0, 0) cases would pass with an adapter that did nothing.
    rt->AnchoredPosition({3, 3});
    n->AddComponent<LiuHaiPingAdapt>();
    EXPECT_EQ(rt->AnchoredPosition(), c.anchored) << c.w << "x" << c.h;
    EXPECT_EQ(rt->SizeDelta(), c.size) << c.w << "x" << c.h;
    n->Destroy();
  }
  // A safe area the platform reports wins, in canvas units (a 1080-wide screen
  // is one canvas unit a pixel).
  t.Platform().SetScreen({1080, 2340});
  t.Platform().SetSafeArea({.left = 10, .right = 30, .top = 120, .bottom = 60});
  Node* n = Node::Create("SafeArea", canvas);
  auto* rt = n->AddComponent<engine::RectTransform>();
  rt->FillParent();
  n->AddComponent<LiuHaiPingAdapt>();
  // The centre moves by half the difference of opposite insets: (10 - 30) / 2 = -10 across and (60
  // - 120) / 2 = -30 up. The size shrinks by their sums, 10 + 30 = 40 and 120 + 60 = 180.
  EXPECT_EQ(rt->AnchoredPosition(), Vec2(-10, -30));
  EXPECT_EQ(rt->SizeDelta(), Vec2(-40, -180));
  // A safe area that changes while the adapter is on (the browser reports its
  // insets, the phone turns) is kept clear from the next frame.
  t.Platform().SetSafeArea({.left = 0, .right = 0, .top = 0, .bottom = 0});
  // Insets that are all zero count as no report, so the rule for tall screens applies again and
  // brings back its 90-unit band.
  t.Frames(1);
  EXPECT_EQ(rt->AnchoredPosition(), Vec2(0, -45));
  t.Platform().SetSafeArea({.left = 0, .right = 0, .top = 100, .bottom = 40});
  t.Frames(1);
  // Again half the difference, (40 - 100) / 2 = -30, and below it the sum, 100 + 40 = 140. The
  // 90-unit band is replaced, not added to.
  EXPECT_EQ(rt->AnchoredPosition(), Vec2(0, -30));
  EXPECT_EQ(rt->SizeDelta(), Vec2(0, -140));
}

TEST_F(ViewTest, ClickScaleCtlShrinksOnlyInteractableWidgetsAndAlwaysRestores) {
  Node* n = Box("btn_Go", canvas, {100, 100, 200, 100});
  n->AddComponent<engine::Image>();
  auto* button = n->AddComponent<engine::Button>();
  // A starting scale other than 1 shows that the shrink is a factor, 2 x 0.9 = 1.8, and not a
  // fixed scale of 0.9.
  n->LocalScale({2, 2, 2});
  n->AddComponent<ClickScaleCtl>();
  const Vec2 centre{200, 150};  // canvas and screen pixels agree at 1080 x 1920

  Pointer(engine::PlatformEvent::Type::PointerDown, centre);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1.8f);
  Pointer(engine::PlatformEvent::Type::PointerUp, centre);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 2);

  button->Interactable(false);
  Pointer(engine::PlatformEvent::Type::PointerDown, centre);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 2) << "not interactable: no shrink";
  // The scale is changed while the pointer is down. The release writes the stored 2 back even
  // though this press never shrank anything, so a scale set during a press does not last.
  n->LocalScale({3, 3, 3});
  Pointer(engine::PlatformEvent::Type::PointerUp, centre);
  EXPECT_FLOAT_EQ(n->LocalScale().x, 2) << "the release restores the stored scale";
}

TEST_F(ViewTest, ClickScaleCtlLetsGoWhenTheFingerSlidesOffAndShrinksAgainOnItsReturn) {
  Node* n = Box("btn_Go", canvas, {100, 100, 200, 100});
  n->AddComponent<engine::Image>();
  n->AddComponent<engine::Button>();
  n->AddComponent<ClickScaleCtl>();
  Pointer(engine::PlatformEvent::Type::PointerDown, {200, 150});
  EXPECT_FLOAT_EQ(n->LocalScale().x, 0.9f);
  // The pointer moves without having been released, so the scale must come back from leaving the
  // button alone.
  Pointer(engine::PlatformEvent::Type::PointerMove, {600, 600});
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1) << "off the button";
  Pointer(engine::PlatformEvent::Type::PointerMove, {210, 150});
  // Shrinking an already shrunk scale would give 0.9 x 0.9 = 0.81.
  EXPECT_FLOAT_EQ(n->LocalScale().x, 0.9f) << "back on it, shrunk once, not twice";
  Pointer(engine::PlatformEvent::Type::PointerUp, {210, 150});
  EXPECT_FLOAT_EQ(n->LocalScale().x, 1);
}

TEST_F(ViewTest, DestorySelfWaitsItsDelayInGameTime) {
  Node* idle = Node::Create("Idle");
  idle->AddComponent<DestorySelf>();  // delay 0: waits to be told
  Node* timed = Node::Create("Timed");
  auto* d = timed->AddComponent<DestorySelf>();
  // The delay is set after the component was added, so it must not be read before the first frame.
  d->delay = 0.5f;
  std::vector<std::string> told;
  d->beforeDestroy.push_back([&](Node* n) { told.push_back(n->Name()); });
  // The weak handle turns false once the node is destroyed, which makes it possible to ask about
  // the node without touching a dead pointer.
  engine::Weak<Node> timedHandle(timed);

  t.Frames(2);
  t.App().TimeScale(0);
  t.Frames(60);  // a second of frames
  EXPECT_TRUE(timedHandle) << "paused: game time stands still";
  t.App().TimeScale(1);
  // Game time is now about 0.03 s from the first two frames plus 0.4 s, short of 0.5. The next
  // 0.15 s takes it to about 0.58 s. Had the paused second counted, the node would be gone
  // already.
  t.Seconds(0.4);
  EXPECT_TRUE(timedHandle);
  t.Seconds(0.15);
  EXPECT_FALSE(timedHandle);
  EXPECT_EQ(told, std::vector<std::string>{"Timed"});
  EXPECT_FALSE(idle->IsDestroyed()) << "delay 0 does not destroy at the start";

  engine::log::Capture log;
  idle->GetComponent<DestorySelf>()->DestroyMyParent();  // a top-level node: no parent to take
  // A frame is run before the check so that a destruction put off to the end of the frame would
  // show too.
  t.Frames(1);
  EXPECT_FALSE(idle->IsDestroyed());
  EXPECT_TRUE(log.Contains("DestroyMyParent"));
}

// ---- letter spacing ----

struct SpacingCase {
  const char* text;
  HorizontalAligmentType alignment;
  float spacing;
  // One entry for each character of the text, line breaks included, in the unit of `spacing`.
  std::vector<float> offsets;
};

// With n characters in a line, break not counted, character i moves by i steps when left-aligned,
// i - (n - 1) when right-aligned and i - (n - 1) / 2 when centred. For "abcd" centred that starts
// at -1.5. The break takes the next step after its line: "ab\ncd" right-aligned gives -1, 0 and
// then 1 for the break.
TEST(TextSpacingRule, ShiftsEachCharacterByItsStepInItsLine) {
  using H = HorizontalAligmentType;
  const SpacingCase cases[] = {
      {"abc", H::Left, 2, {0, 2, 4}},
      {"abc", H::Right, 1, {-2, -1, 0}},
      {"abc", H::Center, 1, {-1, 0, 1}},
      {"abcd", H::Center, 1, {-1.5f, -0.5f, 0.5f, 1.5f}},
      {"a", H::Center, 3, {0}},
      // Every line but the last carries its line break as a character.
      {"ab\ncd", H::Left, 1, {0, 1, 2, 0, 1}},
      {"ab\ncd", H::Right, 1, {-1, 0, 1, -1, 0}},
      {"ab\nc", H::Center, 1, {-0.5f, 0.5f, 1.5f, 0}},
      {"你好吗", H::Left, 3, {0, 3, 6}},  // characters, not bytes
      {"", H::Left, 1, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextSpacing::CharacterOffsets(c.text, c.alignment, c.spacing), c.offsets)
        << '"' << c.text << "\" alignment " << static_cast<int>(c.alignment);
  // Only the horizontal half of the alignment matters; the three samples use a different vertical
  // half each.
  EXPECT_EQ(TextSpacing::AlignmentOf(engine::TextAlign::LowerLeft), H::Left);
  EXPECT_EQ(TextSpacing::AlignmentOf(engine::TextAlign::UpperCenter), H::Center);
  EXPECT_EQ(TextSpacing::AlignmentOf(engine::TextAlign::MiddleRight), H::Right);
}

TEST_F(ViewTest, TextSpacingMovesTheDrawnCharactersOfItsLabel) {
  Node* n = Box("txt_Title", canvas, {0, 0, 400, 100});
  auto* text = n->AddComponent<engine::Text>();
  text->SetText("abc");
  text->Alignment(engine::TextAlign::MiddleLeft);
  auto* spacing = n->AddComponent<TextSpacing>();
  spacing->Spacing = 5;
  t.Frames(1);
  auto drawn = t.Platform().Recorder().Find("abc");
  // This must stop the test on failure, as the next line reads the first element.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->text.charOffsets, (std::vector<float>{0, 5, 10}));

  spacing->Enabled(false);
  t.Frames(1);
  drawn = t.Platform().Recorder().Find("abc");
  ASSERT_EQ(drawn.size(), 1u);
  // Switched off, the label carries no offsets at all, rather than a list of zeros.
  EXPECT_TRUE(drawn[0]->text.charOffsets.empty());

  // The complaint comes while the component is being added, with no frame run, so the capture must
  // be open first.
  engine::log::Capture log;
  Node::Create("NoLabel", canvas)->AddComponent<TextSpacing>();
  EXPECT_TRUE(log.Contains("Missing Text component"));
}

}  // namespace
