// Pointer dispatch, widget behaviour, the UI ray cast and polled input.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "UiTestKit.hpp"

using engine::Button;
using engine::CanvasGroup;
using engine::Node;
using engine::Vec2;
using ui_test::Probe;
using ui_test::UiTest;
using Type = engine::PlatformEvent::Type;

namespace {

// Two overlapping boxes: "Back" covers (100, 100) .. (600, 600), "Front" (on
// top, a later sibling) covers (300, 300) .. (800, 800). Each has a probe.
class Pointer : public UiTest {
 protected:
  // The base set-up runs first because it provides the canvas that the boxes are attached to. Box
  // takes x, y, width and height. The shared area is (300, 300) .. (600, 600), so (400, 400) hits
  // both boxes, (200, 200) hits only the back one and (900, 900) hits neither.
  void SetUp() override {
    UiTest::SetUp();
    back = Box("Back", canvas, {100, 100, 500, 500});
    front = Box("Front", canvas, {300, 300, 500, 500});
    backProbe = back->AddComponent<Probe>();
    frontProbe = front->AddComponent<Probe>();
  }
  Node *back = nullptr, *front = nullptr;
  Probe *backProbe = nullptr, *frontProbe = nullptr;
};

TEST_F(Pointer, PressAndReleaseOnTheTopmostElementIsAClick) {
  Tap({400, 400});
  EXPECT_EQ(frontProbe->Joined(), "down up click");
  EXPECT_EQ(backProbe->Joined(), "") << "the element behind gets nothing";
  Tap({200, 200});
  EXPECT_EQ(backProbe->Joined(), "down up click");
  Tap({900, 900});
  // The front probe's three entries come from the first tap, so a count still at 3 shows that
  // neither later tap reached it.
  EXPECT_EQ(frontProbe->log.size(), 3u) << "a press on no element reaches nobody";

  const auto& e = frontProbe->events[0];
  // The event carries the element that was hit as well as the position. On this screen one canvas
  // pixel is one screen pixel, so the tap's coordinates come back unchanged.
  EXPECT_EQ(e.pressed.Get(), front);
  EXPECT_EQ(e.canvasPosition, (Vec2{400, 400}));
}

TEST_F(Pointer, ADragBeginsPastTheThresholdAndCancelsTheClick) {
  Press({400, 400});
  // The distance is measured from the press: (5, 6) is about 7.8 pixels, under the limit of 10.
  // The next move is 30 pixels away and crosses it.
  MoveTo({405, 406});  // under 10 canvas pixels: still a tap
  EXPECT_EQ(frontProbe->Joined(), "down");
  MoveTo({430, 400});
  MoveTo({460, 400});
  Release({460, 400});
  // The move that crosses the threshold delivers both dragBegin and the first drag, so two long
  // moves give three drag entries. On release, up comes before dragEnd and no click follows.
  EXPECT_EQ(frontProbe->Joined(), "down dragBegin drag drag up dragEnd");
  auto& last = frontProbe->events.back();
  EXPECT_TRUE(last.dragging);
  EXPECT_EQ(last.pressPosition, (Vec2{400, 400}));
  // Entry 2 is the first drag. Its delta is (430 - 405, 400 - 406) = (25, -6): the small move
  // counts as the previous position although it delivered nothing to the probe.
  EXPECT_EQ(frontProbe->events[2].delta, (Vec2{25, -6})) << "delta since the previous event";

  // Small moves that end over the element still click.
  frontProbe->log.clear();
  Press({400, 400});
  MoveTo({408, 400});
  Release({408, 400});
  EXPECT_EQ(frontProbe->Joined(), "down up click");
  // A release off the element ends the press without a click.
  frontProbe->kinds = engine::pointer::kDown | engine::pointer::kUp | engine::pointer::kClick;
  frontProbe->log.clear();
  Press({400, 400});
  MoveTo({950, 950});
  Release({950, 950});
  EXPECT_EQ(frontProbe->Joined(), "down up");
}

TEST_F(Pointer, EventsBubbleToTheNearestNodeTakingTheirKind) {
  // A label inside the front box: presses land on it, the box's handlers answer.
  Node* label = Box("Label", front, {10, 10, 100, 50}, false);
  label->AddComponent<engine::Text>()->SetText("OK");
  auto* labelProbe = label->AddComponent<Probe>();
  labelProbe->kinds = engine::pointer::kDown;  // takes presses only
  // The label covers (310, 310) .. (410, 360), so the tap lands on it. Each kind is routed by
  // itself: the label takes down, while up and click pass on to the front box.
  Tap({350, 350});
  EXPECT_EQ(labelProbe->Joined(), "down");
  EXPECT_EQ(frontProbe->Joined(), "up click");
  // The handler on the box still learns where the press began, because pressed names the element
  // that was hit and not the node that answers.
  EXPECT_EQ(frontProbe->events[0].pressed.Get(), label);

  // Drags go to the nearest node that takes any drag kind, even when the press began below it.
  labelProbe->kinds = engine::pointer::kDown | engine::pointer::kClick;
  frontProbe->log.clear();
  labelProbe->log.clear();
  Press({350, 350});
  // The pointer travels 70 pixels, well past the threshold, and leaves the label but not the box.
  // The label now takes clicks, yet gets none because the press has turned into a drag.
  MoveTo({350, 420});
  Release({350, 420});
  EXPECT_EQ(labelProbe->Joined(), "down");
  EXPECT_EQ(frontProbe->Joined(), "dragBegin drag up dragEnd");
}

TEST_F(Pointer, GroupsAndActivityDecideWhoTakesAPress) {
  auto* group = front->AddComponent<CanvasGroup>();
  // Blocking and interactability are separate switches. Turning blocking off removes the front box
  // from the hit test, so the box behind becomes the topmost hit.
  group->BlocksRaycasts(false);
  Tap({400, 400});
  EXPECT_EQ(frontProbe->Joined(), "");
  EXPECT_EQ(backProbe->Joined(), "down up click")
      << "a group that does not block lets presses through";

  group->BlocksRaycasts(true);
  // With blocking on, the box is hit again and shields what lies behind it, but its handlers stay
  // silent. This is what a disabled dialog needs so that taps do not leak through.
  group->Interactable(false);
  backProbe->log.clear();
  Tap({400, 400});
  EXPECT_EQ(frontProbe->Joined(), "") << "nothing is delivered inside a non-interactable group";
  EXPECT_EQ(backProbe->Joined(), "") << "but the press is still taken";

  group->Interactable(true);
  front->SetActive(false);
  Tap({400, 400});
  EXPECT_EQ(frontProbe->Joined(), "");
  EXPECT_EQ(backProbe->Joined(), "down up click") << "inactive nodes take nothing";

  front->SetActive(true);
  // The node is active again, so it is the image's own flag that takes it out of the hit test
  // here.
  front->GetComponent<engine::Image>()->RaycastTarget(false);
  backProbe->log.clear();
  Tap({400, 400});
  EXPECT_EQ(backProbe->Joined(), "down up click") << "an image that is no raycast target is passed";

  // An element hidden between press and release gets no click.
  front->GetComponent<engine::Image>()->RaycastTarget(true);
  Press({400, 400});
  // The press was delivered while the node was active. Hiding it before the release drops the up
  // event as well as the click, so a handler that waits for up must also cope with being
  // deactivated.
  front->SetActive(false);
  Release({400, 400});
  EXPECT_EQ(frontProbe->Joined(), "down");
}

TEST_F(Pointer, ButtonsClickOnlyWhenInteractable) {
  // The button shares its node with the probe, so both receive the same events and their reactions
  // can be compared.
  auto* button = front->AddComponent<Button>();
  int clicks = 0;
  button->OnClick().AddListener([&] { ++clicks; });
  Press({400, 400});
  // The pressed state lasts from down to up, which is why it is read between the two calls instead
  // of after a whole tap.
  EXPECT_TRUE(button->IsPressed());
  Release({400, 400});
  EXPECT_FALSE(button->IsPressed());
  EXPECT_EQ(clicks, 1);

  button->Interactable(false);
  Tap({400, 400});
  EXPECT_EQ(clicks, 1) << "a button that is not interactable does not click";
  EXPECT_EQ(backProbe->Joined(), "") << "nor does the press fall through to what lies behind";
  EXPECT_EQ(frontProbe->Joined(), "down up click down up click")
      << "other handlers on the node still hear it (press feedback checks the button itself)";

  button->Interactable(true);
  // The group is placed on the canvas, two steps away from the button's own settings: the button's
  // flag is on, yet the group above overrules it.
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->Interactable(false);
  EXPECT_FALSE(button->IsInteractable()) << "a group above switches interaction off";
  // A click made by code obeys the same rule as a finger, so it is ignored while the group is off
  // and counted as the second click once the group is on again.
  button->Click();
  EXPECT_EQ(clicks, 1);
  group->Interactable(true);
  button->Click();
  EXPECT_EQ(clicks, 2);
}

TEST(UiEvent, DesignAndCodeHandlersAreKeptApart) {
  engine::UiEvent<> click;
  std::string order;
  click.AddDesignListener([&] { order += "D"; });
  int owner = 0;
  // The owner's address and a name form the key. Adding under a key already in use swaps the
  // handler, so code that subscribes again on each start does not run twice.
  click.AddListener({&owner, "start"}, [&] { order += "a"; });
  click.AddListener({&owner, "start"}, [&] { order += "b"; });  // replaces "a"
  // This handler sits between "b" and "c", so "c" appearing in the result proves that the
  // exception was caught for each handler and not around the whole call. Its text ends up in the
  // log.
  auto id = click.AddListener([&] { throw std::runtime_error("broken handler"); });
  click.AddListener([&] { order += "c"; });
  engine::log::Capture log;
  click.Invoke();
  EXPECT_EQ(order, "Dbc")
      << "design first, then code in order; a throwing handler does not stop the rest";
  EXPECT_TRUE(log.Contains("broken handler"));

  // Removal reports whether the id was still registered, so the second attempt returns false
  // instead of failing.
  EXPECT_TRUE(click.RemoveListener(id));
  EXPECT_FALSE(click.RemoveListener(id));
  click.RemoveAllCodeListeners();
  order.clear();
  click.Invoke();
  EXPECT_EQ(order, "D") << "removing the code handlers keeps the design's";
  EXPECT_EQ(click.DesignListenerCount(), 1u);
  EXPECT_EQ(click.CodeListenerCount(), 0u);

  // A handler that adds another during the call: the new one runs from the next call.
  click.AddListener([&] { click.AddListener([&] { order += "n"; }); });
  order.clear();
  click.Invoke();
  EXPECT_EQ(order, "D");
}

TEST_F(UiTest, TogglesFlipOnClickAndKeepTheirSetExclusive) {
  Node* setNode = Node::Create("Tabs", canvas);
  auto* set = setNode->AddComponent<engine::ToggleSet>();
  std::vector<engine::Toggle*> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 3; ++i) {
    // The toggles are 150 wide and start at x = 100, 300 and 500, so x = 200 taps the first and x
    // = 400 the second. Their check marks fill the lower-left 50 x 50 of each.
    Node* n = Box("tog_" + std::to_string(i), canvas, {100.0f + 200 * i, 100, 150, 150});
    Node* check = Box("Check", n, {0, 0, 50, 50});
    auto* tog = n->AddComponent<engine::Toggle>();
    tog->Graphic(check);
    tog->Group(set);
    // The index is captured by value because the handler runs after the loop has ended, while the
    // shared list is captured by reference and outlives the taps.
    tog->OnValueChanged().AddListener(
        [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(tog);
  }
  EXPECT_FALSE(toggles[0]->Graphic()->ActiveSelf()) << "the graphic shows the state";
  Tap({200, 200});
  Tap({400, 200});
  // The second tap produces two changes, with the old toggle going off before the new one reports
  // on. A listener therefore does not see two toggles of the set on at once in the reports.
  EXPECT_EQ(changes, (std::vector<std::string>{"0+", "0-", "1+"}));
  EXPECT_EQ(set->ActiveToggle(), toggles[1]);
  EXPECT_TRUE(toggles[1]->Graphic()->ActiveSelf());
  EXPECT_FALSE(toggles[0]->Graphic()->ActiveSelf());
  // The second toggle's mark covers (300, 100) .. (350, 150). It takes the hit but does not handle
  // clicks, so the click passes up to the toggle, which is already on and is held there by the
  // set.
  Tap({320, 120});  // on the check mark, inside the toggle
  EXPECT_TRUE(toggles[1]->IsOn()) << "the set keeps one on";
  // Once switching off is allowed, tapping the active toggle leaves the set with none, and the
  // active toggle is reported as null.
  set->AllowSwitchOff(true);
  Tap({400, 200});
  EXPECT_EQ(set->ActiveToggle(), nullptr);
  // The last recorded change is still "1-", which shows that this setter changes the state without
  // calling the listeners.
  toggles[2]->SetIsOnWithoutNotify(true);
  EXPECT_EQ(changes.back(), "1-");
}

TEST_F(UiTest, SlidersClampAndFollowThePointer) {
  Node* n = Box("sli_Volume", canvas, {100, 100, 800, 60});
  Node* area = Box("FillArea", n, {0, 0, 800, 60}, false);
  Node* fill = Node::Create("Fill", area);
  auto* fillRt = fill->AddComponent<engine::RectTransform>();
  // The fill stretches over its area, and the slider shows its value by moving the upper
  // horizontal anchor: at 0.4 the fill ends at 40 percent of the width.
  fillRt->Anchors({0, 0}, {1, 1});
  fill->AddComponent<engine::Image>();
  auto* slider = n->AddComponent<engine::Slider>();
  slider->FillRect(fillRt);
  std::vector<float> seen;
  slider->OnValueChanged().AddListener([&](float v) { seen.push_back(v); });

  struct Case {
    float in, out;
  } cases[] = {{0.4f, 0.4f}, {1.7f, 1}, {-0.2f, 0}, {NAN, 0}, {1, 1}};
  for (auto& c : cases) {
    slider->Value(c.in);
    EXPECT_EQ(slider->Value(), c.out) << c.in;
    EXPECT_EQ(fillRt->AnchorMax().x, c.out) << "the fill follows";
  }
  EXPECT_EQ(seen, (std::vector<float>{0.4f, 1, 0, 1})) << "only changes are reported";

  Press({300, 130});
  // The value is the pointer's place along the track, which runs from x = 100 to 900: (300 - 100)
  // / 800 = 0.25 and (700 - 100) / 800 = 0.75.
  EXPECT_NEAR(slider->Value(), 0.25f, 1e-5);
  MoveTo({700, 130});
  EXPECT_NEAR(slider->Value(), 0.75f, 1e-5) << "dragging moves it";
  // The pointer leaves the slider but the drag stays with it, and the value is held at 1. The fill
  // then ends at the track's right edge, 100 + 800 = 900.
  MoveTo({2000, 130});
  Release({2000, 130});
  EXPECT_EQ(slider->Value(), 1);
  EXPECT_NEAR(fillRt->WorldCorners()[2].x, 900, 1e-3);

  slider->Interactable(false);
  Tap({300, 130});
  EXPECT_EQ(slider->Value(), 1) << "a slider that is not interactable does not move";
}

TEST_F(UiTest, RaycastListsEveryTargetTopmostFirst) {
  // Three canvases take part: the backdrop, the fixture's own one and the overlay with sort order
  // 5. They are created out of front-to-back order, so the result cannot simply follow creation.
  Node* backdrop = MakeCanvas("Backdrop", 0, true);
  Node* overlay = MakeCanvas("Overlay", 5);
  Node* bg = Box("Bg", backdrop, {0, 0, 1080, 1920});
  Node* panel = Box("Panel", canvas, {0, 0, 1000, 1000});
  Node* icon = Box("Icon", panel, {100, 100, 200, 200});
  Node* badge = Box("Badge", panel, {150, 150, 50, 50});
  // Hidden, Quiet and PassThrough all cover the tested point but are ruled out in different ways:
  // an inactive node, an image that is no target, and a group that does not block.
  Node* hidden = Box("Hidden", panel, {100, 100, 200, 200});
  hidden->SetActive(false);
  Node* quiet = Box("Quiet", panel, {100, 100, 200, 200});
  quiet->GetComponent<engine::Image>()->RaycastTarget(false);
  Node* popup = Box("Popup", overlay, {0, 0, 500, 500});
  Node* passThrough = Box("PassThrough", overlay, {0, 0, 500, 500});
  passThrough->AddComponent<CanvasGroup>()->BlocksRaycasts(false);
  int uiLayer = engine::layers::NameToLayer("UI");
  popup->Layer(uiLayer);

  // The point (160, 160) lies inside Badge, which covers (150, 150) .. (200, 200), and inside the
  // larger boxes too. Within one canvas, children come before their parent and later siblings
  // before earlier ones.
  auto hits = engine::RaycastUi({160, 160});
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.node->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Popup", "Badge", "Icon", "Panel", "Bg"}))
      << "front canvases by sort order, then the canvas drawn before the world";
  // A hit reports the layer of the node and the canvas it belongs to, so a caller can filter by
  // either. Only Popup was moved to the UI layer.
  EXPECT_EQ(hits[0].layer, uiLayer);
  EXPECT_EQ(hits[0].canvas, overlay->GetComponent<engine::Canvas>());
  EXPECT_EQ(hits[1].layer, 0);

  t.Platform().SetScreen({540, 960});
  hits = engine::RaycastUi({80, 80});  // screen pixels: canvas (160, 160)
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_EQ(hits[1].node, badge);
  // At half size this is canvas point (800, 1400), above the 1000 pixel high panel and outside the
  // overlay's boxes, so just the background remains.
  hits = engine::RaycastUi({400, 700});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].node, bg);
  (void)icon;
}

TEST_F(UiTest, InputPollsTouchesAndTheMouseButton) {
  using engine::Input;
  using engine::TouchPhase;
  // Press and release in one frame: Began now, Ended in the next frame.
  Inject(Type::PointerDown, {10, 20});
  // Both events are injected before a frame runs. Spreading them over two frames lets code that
  // polls once per frame see the press as well as the release, even for a very quick tap.
  Inject(Type::PointerUp, {10, 20});
  t.Frames(1);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::MousePressed(0));
  EXPECT_TRUE(Input::MouseHeld(0));
  t.Frames(1);
  EXPECT_EQ(Input::Touch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::MouseReleased(0));
  EXPECT_FALSE(Input::MouseHeld(0));
  // An ended touch is reported for one frame and then dropped, so polling code has exactly that
  // frame to react to it.
  t.Frames(1);
  EXPECT_EQ(Input::TouchCount(), 0);

  Press({100, 100});
  // The finger moved from x = 100 to 130 since the last frame, which gives the Moved phase and a
  // delta of (30, 0).
  MoveTo({130, 100});
  EXPECT_EQ(Input::Touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::Touch(0).delta, (Vec2{30, 0}));
  Press({500, 500}, 1);  // a second finger
  ASSERT_EQ(Input::TouchCount(), 2);
  // The first finger did nothing in the frame in which the second came down, so it is Stationary
  // and not still Moved: phases are worked out anew per frame.
  EXPECT_EQ(Input::Touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::Touch(1).id, 1);
  EXPECT_EQ(Input::Touch(1).phase, TouchPhase::Began);
  EXPECT_EQ(Input::MousePosition(), (Vec2{130, 100})) << "the mouse follows pointer 0";
  // The release comes 10 pixels further on than the last move, and the ended touch takes that
  // final position. The second finger is still down at this point.
  Release({140, 100});
  EXPECT_EQ(Input::Touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::Touch(0).position, (Vec2{140, 100}));
  EXPECT_FALSE(Input::MousePressed(0));
  Release({500, 500}, 1);
  t.Frames(1);
  EXPECT_EQ(Input::TouchCount(), 0);
  // No pointer is down now, so the move updates the mouse position without creating a touch.
  MoveTo({300, 300});  // hovering
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_EQ(Input::MousePosition(), (Vec2{300, 300}));
}

}  // namespace
