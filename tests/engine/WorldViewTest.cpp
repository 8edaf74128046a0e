// The world camera (rays, projection, viewport) and sprite drawing through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Camera.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Physics.hpp"
#include "engine/Resources.hpp"
#include "engine/Scene.hpp"
#include "engine/SpriteRenderer.hpp"
#include "support/HeadlessApp.hpp"

using engine::Camera;
using engine::Node;
using engine::Ray;
using engine::Vec2;
using engine::Vec3;
using testing_support::HeadlessApp;

namespace {

// Where a ray meets the plane at `height`.
Vec3 AtHeight(const Ray& r, float height) {
  // The drop from the origin to the plane, divided by how far the ray falls per unit of length.
  // From 200 down to a plane at 100 with direction.y = -1 this gives 100. A level ray would divide
  // by zero, and a rising one gives a point behind its origin for a plane below.
  float d = (r.origin.y - height) / -r.direction.y;
  return r.At(d);
}

// Compares axis by axis, so the tolerance is a box around the point and not a distance.
void ExpectNear(Vec3 a, Vec3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Puts one camera above the ground before each test. The tests then compare its maths with
// hand-worked points, or run a frame and read the recorded draws back in screen pixels.
class WorldView : public ::testing::Test {
 protected:
  void SetUp() override {
    Node* n = Node::Create("Camera");
    n->LocalPosition(eye);
    camera = n->AddComponent<Camera>();
  }
  void Screen(int w, int h) { t.Platform().SetScreen({w, h}); }
  // The game's correction of a press on screens taller than 9:16.
  static Vec2 PickShift(Vec2 p, Vec2 screen) {
    // Half of the height beyond 9:16. On 1080 x 2340 that is 0.5 * (2340 - 1920) = 210, and on
    // 1080 x 1920 it is 0.
    return {p.x, p.y - 0.5f * (screen.y - screen.x * 1920.0f / 1080.0f)};
  }
  engine::SpriteRenderer* Sprite(const char* name, Vec3 at, Vec2 size, int order = 0,
                                 engine::Color color = engine::Color::White()) {
    Node* n = Node::Create(name);
    n->LocalPosition(at);
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    // The picture of 100 x 100 pixels is a stand-by size: it counts when `size` is zero, as
    // SizeFromPixelsAndWhatIsNotDrawn shows.
    r->SetSprite(std::make_shared<engine::Sprite>(100, 100, true));
    r->size = size;
    r->order = order;
    r->color = color;
    return r;
  }
  // Width and height of a recorded draw's bounding box.
  static Vec2 DrawnSize(const engine::SpriteDraw& d) {
    // Starts from a real corner and not from zero, which would stretch the box of a quad that lies
    // away from the origin.
    float x0 = d.corners[0].x, x1 = x0, y0 = d.corners[0].y, y1 = y0;
    for (auto& c : d.corners) {
      x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
      y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x1 - x0, y1 - y0};
  }

  // Declared before the camera pointer and built before SetUp runs, so the app is there when the
  // first node is created.
  HeadlessApp t;
  // Away from zero in x and z, so that a formula which forgets the camera's place gives wrong
  // points.
  Vec3 eye{3, Camera::kDefaultHeight, -4};
  Camera* camera = nullptr;
};

TEST_F(WorldView, DefaultsGiveTheGameItsView) {
  // 54 by 96 is 9:16, and the other tests build on it: 1920 pixels over 96 units make 20 pixels a
  // unit at the ground.
  Vec2 ground = camera->ViewSizeAt(0);
  EXPECT_NEAR(ground.x, 54, 0.1);
  EXPECT_NEAR(ground.y, 96, 0.1);
  // A parcel drawn at the ground follows the finger on a touch plane at 100.
  EXPECT_NEAR(camera->ViewSizeAt(0).y / camera->ViewSizeAt(100).y, 2.0, 1e-4);
  EXPECT_EQ(Camera::Main(), camera);
}

TEST_F(WorldView, RaysThroughTheCentreAndEdgesMeetTheGroundAtTheViewsEdges) {
  // About 27 by 48. With the eye at x = 3, the left edge of the screen should meet the ground near
  // x = -24 and the right edge near x = 30.
  Vec2 half = camera->ViewSizeAt(0) / 2;
  struct Case {
    Vec2 screen;
    Vec3 ground;
  } cases[] = {
      {{540, 960}, {eye.x, 0, eye.z}},
      {{0, 960}, {eye.x - half.x, 0, eye.z}},
      {{1080, 960}, {eye.x + half.x, 0, eye.z}},
      {{540, 1920}, {eye.x, 0, eye.z + half.y}},  // screen-up is +z
      {{0, 0}, {eye.x - half.x, 0, eye.z - half.y}},
  };
  for (auto& c : cases) {
    Ray r = camera->ScreenPointToRay(c.screen);
    ExpectNear(r.origin, eye, 1e-4f, "rays start at the camera");
    // With unit length, a distance along the ray is a distance in the world.
    EXPECT_NEAR(r.direction.Length(), 1, 1e-5);
    ExpectNear(AtHeight(r, 0), c.ground, 1e-3f,
               "screen " + std::to_string(c.screen.x) + "," + std::to_string(c.screen.y));
  }
}

TEST_F(WorldView, ViewportIsNineBySixteenCentredOnTheGameArea) {
  struct Case {
    Vec2 screen;
    engine::Rect viewport;
  } cases[] = {
      {{1080, 1920}, {0, 0, 1080, 1920}},
      {{1080, 2340}, {0, 210, 1080, 1920}},        // taller: full width
      {{1920, 1080}, {656.25f, 0, 607.5f, 1080}},  // wider: full height
  };
  // For 1920 x 1080 the width is 1080 * 9 / 16 = 607.5, and (1920 - 607.5) / 2 = 656.25 is left on
  // either side.
  for (auto& c : cases) EXPECT_EQ(Camera::ViewportFor(c.screen), c.viewport) << c.screen.x;
}

TEST_F(WorldView, WorldToScreenAndBackMeetAtTheSamePoint) {
  const Vec3 points[] = {{3, 0, -4}, {-20, 0, 30}, {10, 5, -40}, {-8, 102.5f, 12}};
  for (Vec3 p : points) {
    Vec3 s = camera->WorldToScreenPoint(p);
    // z carries the depth and not a screen position: the point at height 102.5 is 97.5 below an
    // eye at 200.
    EXPECT_NEAR(s.z, eye.y - p.y, 1e-4) << "depth below the camera";
    // A screen point has lost its depth, so the ray is cut at the height the point came from.
    ExpectNear(AtHeight(camera->ScreenPointToRay({s.x, s.y}), p.y), p, 1e-3f, "round trip");
  }
}

// Things are drawn in the viewport, from y = 210 to 2130 on this screen, while the default ray
// frame reads the view from 0 to 1920. Taking 210 off a press joins the two.
TEST_F(WorldView, OnTallScreensThePickShiftLandsWhereThingsAreDrawn) {
  Vec2 screen{1080, 2340};
  Screen(1080, 2340);
  EXPECT_EQ(PickShift({0, 2340}, screen).y, 2340 - 210);
  const Vec3 points[] = {{3, 0, -4}, {-20, 0, 40}, {15, 5, -30}};
  for (Vec3 p : points) {
    Vec3 s = camera->WorldToScreenPoint(p);
    EXPECT_GE(s.y, 210);
    EXPECT_LE(s.y, 2130);
    ExpectNear(AtHeight(camera->ScreenPointToRay(PickShift({s.x, s.y}, screen)), p.y), p, 1e-3f,
               "drawn point, shifted, picks the same spot");
    // Dragging: equal finger moves give equal world moves on both axes.
    Vec3 a = AtHeight(camera->ScreenPointToRay({s.x, s.y}), 102.5f);
    // The view at height 102.5 is 96 * 97.5 / 200 = 46.8 units high, so 100 pixels are about 2.44
    // units in either direction. The missing shift does not matter, as the differences alone are
    // compared.
    Vec3 right = AtHeight(camera->ScreenPointToRay({s.x + 100, s.y}), 102.5f);
    Vec3 up = AtHeight(camera->ScreenPointToRay({s.x, s.y + 100}), 102.5f);
    EXPECT_NEAR((right - a).x, (up - a).z, 1e-3);
  }
  // The other readings of a point, for scenes that want them.
  camera->rayFrame = Camera::RayFrame::WholeScreen;
  // In this frame the screen's top right corner is the view's corner, near x = 30 and z = 44,
  // although the screen is taller than 9:16.
  Vec2 half = camera->ViewSizeAt(0) / 2;
  ExpectNear(AtHeight(camera->ScreenPointToRay({1080, 2340}), 0),
             {eye.x + half.x, 0, eye.z + half.y}, 1e-3f, "the view stretched over the screen");
  camera->rayFrame = Camera::RayFrame::Viewport;
  // This frame starts where the drawing does, so a drawn point goes back into a ray as it is.
  Vec3 s = camera->WorldToScreenPoint({-20, 0, 40});
  ExpectNear(AtHeight(camera->ScreenPointToRay({s.x, s.y}), 0), {-20, 0, 40}, 1e-3f,
             "no shift needed");
}

TEST_F(WorldView, MainIsTheFirstEnabledCamera) {
  // Created after the camera of SetUp, which therefore stays the main one.
  Node* second = Node::Create("Second");
  auto* other = second->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), camera);
  camera->Enabled(false);
  EXPECT_EQ(Camera::Main(), other);
  // Switching off the node counts like switching off the component, and with no camera left the
  // result is null.
  second->SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(WorldView, LiftedSpritesAreDrawnLargerByTheirNearness) {
  Sprite("Ground", {0, 0, 0}, {2, 2});
  Sprite("Lifted", {0, 5, 0}, {2, 2});
  t.Frames(1);
  auto& items = t.Platform().Recorder().LastFrame();
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(items.size(), 2u);
  // With equal order the lower sprite is drawn first, so the ground one is item 0.
  Vec2 ground = DrawnSize(items[0].sprite), lifted = DrawnSize(items[1].sprite);
  // Size on the screen goes with one over the depth: 200 at the ground against 200 - 5 = 195,
  // about 2.6 percent larger.
  EXPECT_NEAR(lifted.x / ground.x, 200.0 / 195.0, 1e-4);
  EXPECT_NEAR(lifted.y / ground.y, 200.0 / 195.0, 1e-4);
  // 2 units at the ground are 1920 / 96 pixels per unit.
  EXPECT_NEAR(ground.y, 2 * camera->PixelsPerUnitAt(0, {1080, 1920}), 1e-3);
  EXPECT_NEAR(ground.y, 40, 0.05);
}

// A lifted sprite drawn at the ground covers exactly the ground quad straight
// below it, off the view's centre too, and is still drawn after lower ones.
TEST_F(WorldView, ASpriteDrawnAtTheGroundCoversTheGroundBelowIt) {
  // Created first and still expected as item 1: the flag changes where the quad is drawn, while
  // sorting goes on using the height of 5.
  Sprite("Lifted", {14, 5, -30}, {2, 4})->drawnAtGround = true;
  Sprite("Ground", {14, 0, -30}, {2, 4});
  t.Frames(1);
  auto& items = t.Platform().Recorder().LastFrame();
  ASSERT_EQ(items.size(), 2u);
  const auto& ground = items[0].sprite;
  const auto& lifted = items[1].sprite;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(lifted.corners[i].x, ground.corners[i].x, 1e-3) << "corner " << i;
    EXPECT_NEAR(lifted.corners[i].y, ground.corners[i].y, 1e-3) << "corner " << i;
  }
}

TEST_F(WorldView, SpritesSortByOrderThenHeightThenSceneOrder) {
  // The red channel serves as a label to tell which sprite a recorded draw came from.
  auto tint = [](float r) { return engine::Color{r, 1, 1, 1}; };
  Sprite("HighFirstInScene", {0, 3, 0}, {2, 2}, 0, tint(0.1f));
  Sprite("Low", {0, 0, 0}, {2, 2}, 0, tint(0.2f));
  Sprite("LowToo", {4, 0, 0}, {2, 2}, 0, tint(0.3f));
  Sprite("OrderedAbove", {0, -1, 0}, {2, 2}, 1, tint(0.4f));
  Sprite("OrderedBelow", {0, 9, 0}, {2, 2}, -1, tint(0.5f));
  t.Frames(1);
  std::vector<float> drawn;
  for (auto& i : t.Platform().Recorder().LastFrame()) drawn.push_back(i.sprite.tint.r);
  // Order comes first: -1 (0.5) is drawn below the rest despite its height of 9, and 1 (0.4) above
  // them despite -1. Within order 0 the two at height 0 keep their scene order (0.2, 0.3), then
  // comes the one at 3 (0.1).
  EXPECT_EQ(drawn, (std::vector<float>{0.5f, 0.2f, 0.3f, 0.1f, 0.4f}));
}

TEST_F(WorldView, SpriteQuadsTurnAndScaleWithTheirNode) {
  auto* r = Sprite("Bed", {0, 0, 0}, {4, 2});
  t.Frames(1);
  Vec2 flat = DrawnSize(t.Platform().Recorder().LastFrame().at(0).sprite);
  EXPECT_NEAR(flat.x / flat.y, 2, 1e-3);
  // A quarter turn about the vertical axis swaps the sides of the 4 x 2 quad on the screen. Scaled
  // by 1.5 it becomes 3 wide and 6 high, about 60 by 120 pixels.
  r->GetNode()->LocalEuler({0, 90, 0});
  r->GetNode()->LocalScale({1.5f, 1, 1.5f});
  t.Frames(1);
  Vec2 turned = DrawnSize(t.Platform().Recorder().LastFrame().at(0).sprite);
  EXPECT_NEAR(turned.x, flat.y * 1.5f, 0.01);
  EXPECT_NEAR(turned.y, flat.x * 1.5f, 0.01);
}

TEST_F(WorldView, SizeFromPixelsAndWhatIsNotDrawn) {
  // A zero size makes the sprite take its size from the picture: 200 x 100 pixels give 2 x 1
  // units.
  auto* fromPixels = Sprite("Cell", {0, 0, 0}, {0, 0});
  fromPixels->SetSprite(std::make_shared<engine::Sprite>(200, 100, true));
  EXPECT_EQ(fromPixels->WorldSize(), (Vec2{2, 1})) << "100 pixels a unit";
  Sprite("Transparent", {0, 0, 0}, {2, 2}, 0, {1, 1, 1, 0});
  // At 250 it is behind a camera that looks down from 200.
  Sprite("AboveTheCamera", {0, 250, 0}, {2, 2});
  // The view ends near x = 30 at the ground.
  Sprite("OutOfView", {200, 0, 0}, {2, 2});
  auto* faded = Sprite("Faded", {0, 0, 0}, {2, 2}, 0, {1, 1, 1, 0.8f});
  faded->ApplyAlpha(0.5f);
  t.Frames(1);
  auto& items = t.Platform().Recorder().LastFrame();
  // "Cell" and "Faded" remain. They share order and height, so scene order makes the faded one
  // item 1, with alpha 0.8 * 0.5 = 0.4.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FLOAT_EQ(items[1].sprite.tint.a, 0.4f) << "animated alpha multiplies the colour";
}

TEST_F(WorldView, MissingSpriteIsReportedOnceWithItsPlace) {
  // Listens from before the component exists, so the error is caught in whichever frame it comes.
  engine::log::Capture log;
  Node* parent = Node::Create("Car");
  Node* n = Node::Create("Shadow", parent);
  n->AddComponent<engine::SpriteRenderer>()->SpritePath("Sprites/NoSuchPicture");
  // More than one frame, to show that the error isn't repeated with each attempt to draw.
  t.Frames(3);
  EXPECT_EQ(log.Count(engine::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains("Car/Shadow")) << "the node";
  EXPECT_TRUE(log.Contains("Sprites/NoSuchPicture"));
  EXPECT_TRUE(t.Platform().Recorder().LastFrame().empty());
}

}  // namespace

namespace {

// Builds a small world from files alone: a camera, and a picture with a box and an animation. It
// then follows the picture from template to recorded draw and back through a ray to the box.
TEST(WorldTemplates, TemplatesNameTheWorldComponentsByTheirFields) {
  testing_support::TempDir assets;
  using testing_support::WriteFile;
  WriteFile(assets.Path(), "Sprites/Cell.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200"></svg>)");
  WriteFile(assets.Path(), "Anim/Pulse.anim.json",
            R"({"clips": {"Pulse": {"duration": 1, "loop": true,
                "tracks": {"": {"scale": [[0, [1, 1, 1]], [0.5, [2, 1, 2]], [1, [1, 1, 1]]]}}}}})");
  WriteFile(assets.Path(), "Prefab/World.prefab.json", R"({"name": "World", "children": [
    {"name": "Camera", "position": [0, 200, 0],
     "components": [{"type": "Camera", "fieldOfView": 27, "rayFrame": 0}]},
    {"name": "Cell", "layer": "Car", "position": [6, 0, 10], "components": [
      {"type": "SpriteRenderer", "sprite": "Sprites/Cell", "order": 2, "color": "#ff000080"},
      {"type": "BoxCollider", "size": [2, 0.2, 2]},
      {"type": "Animator", "clips": "Anim/Pulse"}]}]})");
  // Must come before Instantiate, which looks up the component types named in the template.
  engine::RegisterWorldComponents();
  HeadlessApp t(assets.Path());
  engine::log::Capture log;
  ASSERT_TRUE(t.App().Resources().Instantiate("Prefab/World"));
  // At 60 frames a second this is 0.25 s, halfway to the key at 0.5 s where the scale is 2.
  t.Frames(15);  // a quarter into the pulse: scale 1.5
  EXPECT_EQ(log.Count(engine::log::Level::Error), 0u);
  Camera* camera = Camera::Main();
  ASSERT_TRUE(camera);

  auto& items = t.Platform().Recorder().LastFrame();
  // The camera and the box draw nothing, so the cell is the one item.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].spritePath, "Sprites/Cell");
  // The last two digits of the colour are its alpha, hexadecimal 80, which is 128 of 255.
  EXPECT_NEAR(items[0].sprite.tint.a, 128 / 255.0, 1e-3);
  // Corners 0 and 2 lie opposite each other, so their midpoint is the centre of the quad.
  Vec2 centre = (items[0].sprite.corners[0] + items[0].sprite.corners[2]) / 2;
  EXPECT_NEAR(items[0].sprite.corners[2].x - items[0].sprite.corners[0].x, 2 * 1.5f * 20, 0.1)
      << "200 pixels = 2 units = 40 pixels on the screen, pulsed to 1.5";

  engine::RaycastHit hit;
  // The mask lets through the layer "Car", which the template gives to the cell.
  ASSERT_TRUE(engine::Physics::Raycast(camera->ScreenPointToRay(centre), 1000,
                                       engine::layers::MaskOf({"Car"}), &hit));
  EXPECT_EQ(hit.node->Name(), "Cell");
  // On the box's top, 0.1 above the picture, so a touch nearer the camera's axis.
  EXPECT_NEAR(hit.point.y, 0.1, 1e-4);
  // The ray runs from (0, 200, 0) towards (6, 0, 10) and stops at height 0.1, after 199.9 / 200 of
  // the way: x is 5.997 and z 9.995.
  EXPECT_NEAR(hit.point.x, 6 * 199.9 / 200, 1e-3);
  EXPECT_NEAR(hit.point.z, 10 * 199.9 / 200, 1e-3);
}

}  // namespace
