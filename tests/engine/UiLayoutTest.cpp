// Layout rects and canvas scaling.
#include <gtest/gtest.h>

#include "UiTestKit.hpp"
#include "engine/Fields.hpp"

using engine::Node;
using engine::RectTransform;
using engine::Vec2;
using testing_support::WriteFile;
using ui_test::UiTest;

namespace {

// Checks how UI rectangles get their place and size from a parent, and how a canvas fitted to a
// 1080 x 1920 reference maps to the real screen. The rect tests hang nodes under a fixed 1000 x
// 800 parent, set anchors, pivot, offsets or size, and compare the resulting corners with values
// worked out by hand. The fit tests call the scaling function directly, and later ones run frames
// so that a screen change reaches the canvas. The last test drives the same layout from prefab
// text, including bad fields that must be logged while the rest still loads. Coordinates grow to
// the right and upwards, and comparisons allow an error of 0.001.
void ExpectNear(Vec2 got, Vec2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

// A 1000 x 800 parent whose rect covers (0, 0) .. (1000, 800) of the canvas.
Node* Parent(Node* canvas) {
  // Both anchors sit at the canvas's bottom-left corner, so sizeDelta is the full size and
  // anchoredPosition is the pivot in canvas pixels. With the default centre pivot, (500, 400) puts
  // the lower corner at (0, 0), which lets child tests read parent-relative numbers as canvas
  // numbers.
  Node* p = Node::Create("Parent", canvas);
  auto* rt = p->AddComponent<RectTransform>();
  rt->Anchors({0, 0}, {0, 0});
  rt->SizeDelta({1000, 800});
  rt->AnchoredPosition({500, 400});
  return p;
}

// Size is the anchor span times the parent's size, plus sizeDelta. The pivot lands at the anchor
// reference point plus anchoredPosition. For the inset case the size is 1000 - 100 by 800 - 50 =
// 900 x 750 and the pivot is (510, 400), so the corners are (510 - 450, 400 - 375) = (60, 25) and
// (960, 775).
TEST_F(UiTest, RectsFollowAnchorsPivotAndSizeDelta) {
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Vec2 bottomLeft, topRight;
  } cases[] = {
      {"stretched over the parent",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {0, 0},
       {0, 0},
       {1000, 800}},
      {"stretched, inset and shifted",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {10, 0},
       {-100, -50},
       {60, 25},
       {960, 775}},
      {"pinned to the top-right corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-20, -30},
       {200, 100},
       {780, 670},
       {980, 770}},
      {"a bottom band", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 120}, {0, 40}, {1000, 160}},
      {"pivot at its corner",
       {0.25f, 0.5f},
       {0.25f, 0.5f},
       {0, 0},
       {0, 0},
       {100, 100},
       {250, 400},
       {350, 500}},
      {"centred, pivot off-centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.25f, 0.75f},
       {0, 0},
       {200, 400},
       {450, 100},
       {650, 500}},
  };
  Node* parent = Parent(canvas);
  // The cases share one parent, and the siblings they leave behind do not affect each other's
  // rects. In the last case the pivot stays at the parent's centre (500, 400): a quarter of the
  // 200 width lies to its left, giving 450, and three quarters of the 400 height lie below it,
  // giving 100.
  for (auto& c : cases) {
    Node* n = Node::Create(c.what, parent);
    auto* rt = n->AddComponent<RectTransform>();
    rt->Anchors(c.anchorMin, c.anchorMax);
    rt->Pivot(c.pivot);
    rt->SizeDelta(c.sizeDelta);
    rt->AnchoredPosition(c.anchored);
    auto corners = rt->WorldCorners();
    // Corners run clockwise from the bottom-left: 0 bottom-left, 1 top-left, 2 top-right, 3
    // bottom-right. The expected values for 1 and 3 are therefore mixed from the two corners
    // stored in the case.
    ExpectNear(corners[0], c.bottomLeft, c.what);
    ExpectNear(corners[2], c.topRight, c.what);
    ExpectNear(corners[1], {c.bottomLeft.x, c.topRight.y}, c.what);
    ExpectNear(corners[3], {c.topRight.x, c.bottomLeft.y}, c.what);
    ExpectNear(rt->Size(), c.topRight - c.bottomLeft, c.what);
    // The node's world position is the pivot, in canvas pixels.
    Vec2 pivotAt = c.bottomLeft + Vec2{(c.topRight.x - c.bottomLeft.x) * c.pivot.x,
                                       (c.topRight.y - c.bottomLeft.y) * c.pivot.y};
    // Changing the pivot must move the node's own position too, since other code places and scales
    // the node about that point. For the top-right case the pivot (1, 1) gives (980, 770), the
    // upper corner itself.
    ExpectNear({n->Position().x, n->Position().y}, pivotAt, c.what);
  }
}

TEST_F(UiTest, OffsetsAreTheCornersRelativeToTheAnchors) {
  Node* n = Node::Create("Panel", Parent(canvas));
  auto* rt = n->AddComponent<RectTransform>();
  // With stretched anchors, offsetMin is measured from the parent's lower-left corner and
  // offsetMax from its upper-right one, so an inset on the upper side is negative.
  rt->Anchors({0, 0}, {1, 1});
  rt->OffsetMin({10, 20});
  rt->OffsetMax({-30, -40});
  ExpectNear(rt->Size(), {960, 740}, "size");
  ExpectNear(rt->WorldCorners()[0], {10, 20}, "bottom-left");
  ExpectNear(rt->WorldCorners()[2], {970, 760}, "top-right");
  // The offsets are another view of the same two stored quantities. sizeDelta is offsetMax -
  // offsetMin = (-30 - 10, -40 - 20) = (-40, -60), and with a centre pivot anchoredPosition is
  // their midpoint, ((10 - 30) / 2, (20 - 40) / 2) = (-10, -10).
  ExpectNear(rt->SizeDelta(), {-40, -60}, "sizeDelta");
  ExpectNear(rt->AnchoredPosition(), {-10, -10}, "anchoredPosition");
  // Moving the rect moves both offsets; resizing keeps the pivot.
  rt->AnchoredPosition({0, 0});
  // Setting anchoredPosition leaves sizeDelta at (-40, -60), so the inset is now shared evenly
  // between opposite sides: 20 horizontally and 30 vertically.
  ExpectNear(rt->OffsetMin(), {20, 30}, "offsetMin after the move");
  // SetSize takes the final size, not a delta. Under these stretched anchors it has to account for
  // the 1000 x 800 span, which makes sizeDelta (-900, -750), while the pivot remains at the
  // parent's centre.
  rt->SetSize({100, 50});
  ExpectNear(rt->Size(), {100, 50}, "SetSize");
  ExpectNear(rt->WorldCenter(), {500, 400}, "the pivot stays");
}

TEST_F(UiTest, NestedRectsFollowTheirParentsSizeAndScale) {
  Node* parent = Parent(canvas);
  auto* prt = parent->GetComponent<RectTransform>();
  Node* fill = Node::Create("Fill", parent);
  auto* frt = fill->AddComponent<RectTransform>();
  // The chain has two levels so that a change at the top has to pass through a stretched rect
  // before it reaches the pinned one.
  frt->FillParent();
  Node* corner = Node::Create("Corner", fill);
  auto* crt = corner->AddComponent<RectTransform>();
  crt->Anchors({1, 1}, {1, 1});
  crt->Pivot({1, 1});
  crt->SizeDelta({100, 100});

  // Half of 500 x 400 on either side of the pivot gives (250, 200) .. (750, 600). The children are
  // not touched again, so their corners must be derived from the parent's current size and not
  // from the size they were created under.
  prt->SizeDelta({500, 400});  // the parent shrinks about its pivot (500, 400)
  ExpectNear(frt->WorldCorners()[0], {250, 200}, "stretched child follows");
  ExpectNear(crt->WorldCorners()[2], {750, 600}, "grandchild stays in its corner");
  ExpectNear(crt->AnchoredPosition(), {0, 0}, "and keeps its anchored position");

  parent->LocalScale({2, 2, 1});
  // Before scaling, the corner box starts at (650, 500), which is (150, 100) from the parent's
  // pivot. Doubling that distance gives (500 + 300, 400 + 200) = (800, 600).
  ExpectNear(crt->WorldCorners()[0], {800, 600}, "the parent's scale applies about its pivot");
  ExpectNear(crt->Size(), {100, 100}, "the rect's own size is before scale");
}

TEST_F(UiTest, ARectFindsItsNewParentAfterAMoveOrAChangeOfComponents) {
  Node* parent = Parent(canvas);
  Node* other = Node::Create("Other", canvas);
  auto* ort = other->AddComponent<RectTransform>();
  // The second parent has a clearly different size, 200 x 100, so a stale link to the first one
  // would show up as 1000 x 800.
  ort->Anchors({0, 0}, {0, 0});
  ort->SizeDelta({200, 100});
  ort->AnchoredPosition({100, 50});
  Node* child = Node::Create("Child", parent);
  auto* crt = child->AddComponent<RectTransform>();
  crt->FillParent();
  ExpectNear(crt->Size(), {1000, 800}, "fills its first parent");

  // False asks for the local placement to be kept instead of the world one. FillParent is then
  // applied again so that the rect fits its new parent exactly.
  child->SetParent(other, false);
  crt->FillParent();
  ExpectNear(crt->Size(), {200, 100}, "fills the parent it moved to");

  // A parent that loses its rect leaves the child with none to fill; a new one counts.
  engine::Destroy(ort);
  // A frame runs between destroying the component and reading the child's size. The node itself
  // survives and stays the child's parent; with no rect to stretch over, the child's size falls to
  // zero.
  t.App().Frame();
  ExpectNear(crt->Size(), {0, 0}, "no parent rect");
  // The child is not touched after the parent gains a new rect, yet it must report 300 x 30. A
  // lookup that remembered the missing rect would keep returning zero here.
  auto* again = other->AddComponent<RectTransform>();
  again->Anchors({0, 0}, {0, 0});
  again->SizeDelta({300, 30});
  ExpectNear(crt->Size(), {300, 30}, "the parent's new rect");
}

TEST_F(UiTest, NodePositionsAndAnchoredPositionsStayTogether) {
  Node* parent = Parent(canvas);
  Node* n = Node::Create("Icon", parent);
  auto* rt = n->AddComponent<RectTransform>();
  // Zero anchors under a parent that starts at the canvas origin make anchoredPosition and world
  // position the same numbers, so both directions of the link can be compared directly.
  rt->Anchors({0, 0}, {0, 0});
  rt->SizeDelta({50, 50});
  rt->AnchoredPosition({100, 200});
  ExpectNear({n->Position().x, n->Position().y}, {100, 200}, "pivot in canvas pixels");

  n->Position({300, 350, 0});  // as a tween of the world position would
  // The position written to the node has to come back through the rect, or the next layout read
  // would undo the move. The 50 x 50 box around (300, 350) then starts at (275, 325).
  ExpectNear(rt->AnchoredPosition(), {300, 350}, "moving the node moves the rect");
  ExpectNear(rt->WorldCorners()[0], {275, 325}, "corners follow");

  // Re-parenting keeping the world position keeps the corners.
  Node* other = Node::Create("Other", canvas);
  auto* ort = other->AddComponent<RectTransform>();
  // The new parent has another size and is pinned to another corner of the canvas, so the anchored
  // position must be recomputed for the box to stay where it was.
  ort->Anchors({1, 1}, {1, 1});
  ort->SizeDelta({200, 200});
  n->SetParent(other, true);
  ExpectNear(rt->WorldCorners()[0], {275, 325}, "after re-parenting");
}

// The scale is the smaller of width / 1080 and height / 1920, and the canvas size is the screen
// divided by it, so the reference area always fits. For 720 x 1600 the ratios are 0.667 and 0.833;
// the first wins and the height becomes 1600 / 0.667 = 2400. A 0 x 0 screen yields scale 1 and the
// reference size, which avoids a division by zero.
TEST(CanvasFit, ScalesTheReferenceLayoutToTheScreen) {
  struct Case {
    int w, h;
    float scale;
    Vec2 size;
  } cases[] = {
      {1080, 1920, 1, {1080, 1920}},
      {540, 960, 0.5f, {1080, 1920}},
      {1080, 2340, 1, {1080, 2340}},
      {720, 1600, 720.0f / 1080, {1080, 2400}},
      {1440, 2560, 1440.0f / 1080, {1080, 1920}},
      {1200, 1920, 1, {1200, 1920}},
      {1920, 1080, 0.5625f, {1920 / 0.5625f, 1920}},
      {0, 0, 1, {1080, 1920}},
  };
  for (auto& c : cases) {
    auto fit = engine::FitCanvas({c.w, c.h});
    EXPECT_NEAR(fit.scale, c.scale, 1e-5) << c.w << "x" << c.h;
    ExpectNear(fit.size, c.size, std::to_string(c.w) + "x" + std::to_string(c.h));
  }
}

// Canvas points are screen points divided by the scale, with no offset since both origins
// coincide. At 360 x 780 the scale is 1/3, so (180, 390) becomes (540, 1170). Checking both
// directions on the same pair proves that they are inverses within the tolerance.
TEST(CanvasFit, MapsScreenPointsToCanvasPointsAndBack) {
  struct Case {
    int w, h;
    Vec2 screen, canvas;
  } cases[] = {
      {1080, 1920, {540, 960}, {540, 960}}, {540, 960, {270, 480}, {540, 960}},
      {540, 960, {540, 960}, {1080, 1920}}, {1080, 2340, {0, 2340}, {0, 2340}},
      {360, 780, {180, 390}, {540, 1170}},  {1920, 1080, {960, 540}, {1706.667f, 960}},
  };
  for (auto& c : cases) {
    auto fit = engine::FitCanvas({c.w, c.h});
    std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    ExpectNear(fit.ToCanvas(c.screen), c.canvas, what);
    ExpectNear(fit.ToScreen(c.canvas), c.screen, what);
  }
}

TEST_F(UiTest, ARootCanvasCoversTheScreenAndFollowsItsChanges) {
  Node* bar = Node::Create("TopBar", canvas);
  auto* rt = bar->AddComponent<RectTransform>();
  // Anchored along the top edge with its pivot there, the bar spans the full width and hangs 200
  // pixels down, so its lower edge is the canvas height minus 200.
  rt->Anchors({0, 1}, {1, 1});
  rt->Pivot({0.5f, 1});
  rt->SizeDelta({0, 200});
  t.Frames(1);
  ExpectNear(canvas->GetComponent<RectTransform>()->WorldCorners()[2], {1080, 1920}, "canvas");
  ExpectNear(rt->WorldCorners()[1], {0, 1920}, "bar at the top");

  // A taller screen of the same width keeps scale 1 and adds height. The bar's lower edge moves
  // from 1720 to 2340 - 200 = 2140 without any change to the bar.
  t.Platform().SetScreen({1080, 2340});
  t.Frames(1);
  ExpectNear(canvas->GetComponent<RectTransform>()->Size(), {1080, 2340}, "taller canvas");
  ExpectNear(rt->WorldCorners()[0], {0, 2140}, "the bar moved up with the top edge");
  ExpectNear(engine::ScreenToCanvas({540, 2340}), {540, 2340}, "mapping for the current screen");

  // The scale is now 0.5, so the canvas returns to 1080 x 1920 and the bar's lower edge to 1720.
  // On the screen that point is (1080 * 0.5, 1720 * 0.5) = (540, 860).
  t.Platform().SetScreen({540, 960});
  t.Frames(1);
  ExpectNear(rt->WorldCorners()[0], {0, 1720}, "half-size screen keeps the 1080 x 1920 layout");
  ExpectNear(engine::CanvasToScreen({1080, 1720}), {540, 860}, "canvas to screen");
}

// Where a finger taps a UI node: the centre of its rectangle, on the screen.
TEST_F(UiTest, AScreenCentreIsTheRectsCentreOnTheScreen) {
  t.Platform().SetScreen({540, 960});  // half the reference layout
  Node* panel = Box("Panel", canvas, {100, 200, 300, 400}, false);
  Node* button = Box("Button", panel, {20, 40, 60, 80});
  panel->LocalScale({2, 2, 1});
  t.Frames(1);
  auto centre = engine::ScreenCenterOf(button);
  // The result may be empty, so it must be tested before it is dereferenced. A null node and a
  // node without a rectangle both give the empty result.
  ASSERT_TRUE(centre);
  // Canvas: 100 + 2 * (20 + 30) = 200, 200 + 2 * (40 + 40) = 360; half of it on the screen.
  ExpectNear(*centre, {100, 180}, "centre of a scaled child");
  EXPECT_FALSE(engine::ScreenCenterOf(nullptr));
  EXPECT_FALSE(engine::ScreenCenterOf(Node::Create("plain"))) << "no rectangle";
}

TEST(UiTemplates, TemplatesSetRectsAndWidgetsAndReportBadFields) {
  testing_support::TempDir assets;
  // The component types are registered before the prefab is instantiated, because its text refers
  // to them by type name.
  engine::RegisterUiComponents();
  WriteFile(assets.Path(), "Texture/icon.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32"></svg>)");
  WriteFile(assets.Path(), "Material/Grey.mat.json", R"({"shader": "grey"})");
  WriteFile(assets.Path(), "Prefab/Hud.prefab.json", R"({
    "name": "Hud", "layer": "UI",
    "components": [{"type": "Canvas", "sortOrder": 3}],
    "children": [
      {"name": "img_Icon", "position": [7, 8, 0],
       "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                       "pivot": [0, 1], "anchoredPosition": [20, -30], "sizeDelta": [10, 10]},
                      {"type": "Image", "sprite": "Texture/icon", "material": "Material/Grey",
                       "color": "#FF000080", "fillMethod": "horizontal", "fillAmount": 0.25}]},
      {"name": "Inset",
       "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                       "offsetMin": [10, 20], "offsetMax": [-10, -20]}]},
      {"name": "Free", "position": [100, 50, 0],
       "components": [{"type": "RectTransform", "sizeDelta": [40, 40]}]},
      {"name": "Bad",
       "components": [{"type": "RectTransform", "pivot": "middle"},
                      {"type": "Image", "sprite": "Texture/none", "fillMethod": "diagonal"},
                      {"type": "Text", "alignment": "somewhere"}]}
    ]})");
  testing_support::HeadlessApp app(assets.Path());
  engine::InstallUi(app.App());
  // Capturing starts before the instantiation, since the messages about bad fields are written
  // while the prefab loads.
  engine::log::Capture log;
  Node* hud = app.App().Resources().Instantiate("Prefab/Hud");
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->GetComponent<engine::Canvas>()->SortOrder(), 3);

  auto* icon = hud->Find("img_Icon")->GetComponent<engine::Image>();
  ASSERT_TRUE(icon->GetSprite());
  EXPECT_EQ(icon->GetMaterial()->shader, "grey");
  EXPECT_EQ(icon->Fill(), engine::FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(icon->FillAmount(), 0.25f);
  // The last two digits of the colour are alpha: hexadecimal 80 is 128, so alpha is 128 / 255.
  EXPECT_NEAR(icon->GetColor().a, 128 / 255.0f, 1e-6);
  icon->SetNativeSize();
  auto* irt = icon->GetRect();
  // The icon hangs from the top-left of a 1080 x 1920 canvas, so its upper-left corner is (20,
  // 1920 - 30) = (20, 1890). Its pivot is that same corner, which is why growing from 10 x 10 to
  // the sprite's 64 x 32 does not move it.
  ExpectNear(irt->WorldCorners()[1], {20, 1890}, "anchoredPosition wins over the node position");
  ExpectNear(irt->Size(), {64, 32}, "native size");

  ExpectNear(hud->Find("Inset")->GetComponent<RectTransform>()->WorldCorners()[0], {10, 20},
             "offsetMin");
  // Negative offsets pull the upper corner inwards: (1080 - 10, 1920 - 20) = (1070, 1900).
  ExpectNear(hud->Find("Inset")->GetComponent<RectTransform>()->WorldCorners()[2], {1070, 1900},
             "offsetMax");
  auto* free = hud->Find("Free")->GetComponent<RectTransform>();
  ExpectNear(free->AnchoredPosition(), {100, 50},
             "without anchoredPosition the node's position stays");

  // A message names the prefab, the node, the component's index and type, and the field, so a
  // designer can find the entry. The four bad fields sit on one node, and a failure in one must
  // not hide the others.
  EXPECT_TRUE(
      log.Contains("Prefab/Hud.prefab.json > Bad.components[0] (RectTransform).pivot: expected an "
                   "array of 2 numbers"));
  EXPECT_TRUE(log.Contains("Bad.components[1] (Image).fillMethod: expected one of"));
  EXPECT_TRUE(log.Contains("Bad.components[2] (Text).alignment: expected one of"));
  EXPECT_TRUE(log.Contains(
      "Prefab/Hud.prefab.json > Bad.components[1] (Image).sprite: no sprite \"Texture/none\""));
  app.Frames(2);  // a missing sprite draws a plain quad and does not fail the frame
  EXPECT_FALSE(app.Platform().Recorder().LastFrame().empty());
}

}  // namespace
