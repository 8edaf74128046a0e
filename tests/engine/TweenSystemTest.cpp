// Tweens on the virtual clock: exact ends, eases, time scale, cancellation, lost targets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/Tween.hpp"
#include "support/HeadlessApp.hpp"

using engine::Ease;
using engine::Node;
using engine::Tweens;
using engine::Vec3;
using testing_support::HeadlessApp;

namespace {

// Steps tweens frame by frame through a headless application and checks the values, the handles
// and the completion callbacks. The clock advances a sixtieth of a second per frame, so a tween of
// one second ends on frame 60, and many tests look one frame before the end and again on it.
// Tweens are made through static calls and no test keeps them in a list; a handle is held only
// where its state or Kill matters. The callbacks write to locals of the test, which outlive the
// frames run there.
class Tweening : public ::testing::Test {
 protected:
  HeadlessApp t;
};

TEST_F(Tweening, MoveWorldEndsExactlyAtTheTargetAfterItsDuration) {
  // The offset and the doubled scale make world and local positions differ. For x the local end is
  // (3.3 - 1) / 2 = 1.15, and reading it back through the parent may round, hence the NEAR checks
  // below.
  Node* parent = Node::Create("Car");
  parent->LocalPosition({1, 0, 2});
  parent->LocalScale({2, 2, 2});
  Node* n = Node::Create("Parcel", parent);
  const Vec3 to{3.3f, 5, -7.1f};
  int completions = 0;
  Vec3 seenAtCompletion;
  auto h = Tweens::MoveWorld(n, to, 0.5f).OnComplete([&] {
    ++completions;
    seenAtCompletion = n->Position();
  });
  // Half a second is 30 frames: still under way after 29, done on the next.
  t.Frames(29);
  EXPECT_TRUE(h.IsActive());
  EXPECT_NE(n->Position(), to);
  EXPECT_EQ(completions, 0);
  t.Frames(1);
  EXPECT_FALSE(h.IsActive());
  EXPECT_EQ(completions, 1);
  EXPECT_NEAR(seenAtCompletion.x, to.x, 1e-5) << "completion runs after the last step";
  EXPECT_NEAR(n->Position().z, to.z, 1e-5);
  t.Frames(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);

  // Exactly the target, not a blend that rounds near it.
  Node* top = Node::Create("Top");
  // Without a parent nothing is converted, so the end can be compared exactly, after 15 frames for
  // a quarter of a second.
  top->LocalPosition({0.7f, 1.1f, 0.3f});
  Tweens::MoveWorld(top, {0.1f, 3.3f, -0.35f}, 0.25f, Ease::Linear);
  t.Frames(15);
  EXPECT_EQ(top->Position(), (Vec3{0.1f, 3.3f, -0.35f}));
}

TEST_F(Tweening, EasesShapeTheWayAndFloatsEndOnTheirValue) {
  // At half time the squared eases give 1 - 0.5 * 0.5 = 0.75 and 0.5 * 0.5 = 0.25 of the way from
  // 0 to 10; the other two are at the middle.
  struct Case {
    Ease ease;
    float atHalf;
  } cases[] = {
      {Ease::Linear, 5}, {Ease::OutQuad, 7.5f}, {Ease::InQuad, 2.5f}, {Ease::InOutQuad, 5}};
  // Starts outside the range from 0 to 10, so a tween that never stepped would show.
  std::vector<float> values(std::size(cases), -1);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    Tweens::Float(
        0, 10, 1, [&values, i](float v) { values[i] = v; }, cases[i].ease);
  t.Frames(30);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(values[i], cases[i].atHalf, 1e-3) << i;
  t.Frames(30);
  // Compared exactly: the last step delivers the end value itself.
  for (float v : values) EXPECT_EQ(v, 10);
  EXPECT_EQ(engine::ApplyEase(Ease::OutCubic, 1), 1);
}

TEST_F(Tweening, TimeScaleZeroHaltsAndResumes) {
  float value = -1;
  bool done = false;
  auto h = Tweens::Float(
               0, 1, 1, [&](float v) { value = v; }, Ease::Linear)
               .OnComplete([&] { done = true; });
  t.Frames(15);
  float paused = value;
  t.App().TimeScale(0);
  // These frames add no tween time: 15 before the pause, 44 and 1 after it make up the full 60.
  t.Frames(200);
  EXPECT_EQ(value, paused);
  EXPECT_TRUE(h.IsActive());
  t.App().TimeScale(1);
  t.Frames(44);
  EXPECT_FALSE(done);
  t.Frames(1);
  EXPECT_TRUE(done);
  EXPECT_EQ(value, 1);
}

TEST_F(Tweening, KillStopsWithoutCompletionUnlessAsked) {
  float a = -1, b = -1;
  int doneA = 0, doneB = 0;
  auto ha = Tweens::Float(0, 1, 1, [&](float v) { a = v; }).OnComplete([&] { ++doneA; });
  auto hb = Tweens::Float(0, 1, 1, [&](float v) { b = v; }).OnComplete([&] { ++doneB; });
  t.Frames(10);
  float before = a;
  ha.Kill();
  // Completion happens inside the call: the end value and the callback are checked before another
  // frame runs.
  hb.Kill(true);
  EXPECT_FALSE(ha.IsActive());
  EXPECT_FALSE(hb.IsActive());
  EXPECT_EQ(b, 1) << "killed with completion: the end value";
  EXPECT_EQ(doneB, 1);
  // Long enough for both to have ended by themselves, so a killed tween that went on would change
  // a or the counts.
  t.Frames(60);
  EXPECT_EQ(a, before);
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
  ha.Kill(true);  // already over: nothing
  EXPECT_EQ(doneA, 0);
}

TEST_F(Tweening, DestroyedTargetsAndOwnersEndTheTweenSilently) {
  Node* n = Node::Create("Icon");
  Node* owner = Node::Create("Owner");
  bool moved = false, floated = false;
  auto move = Tweens::MoveWorld(n, {10, 0, 0}, 1).OnComplete([&] { moved = true; });
  float last = 0;
  // A float tween has no node of its own to watch; SetOwner ties its life to one.
  auto fl = Tweens::Float(0, 1, 1, [&](float v) { last = v; }).SetOwner(owner).OnComplete([&] {
    floated = true;
  });
  t.Frames(10);
  n->Destroy();
  owner->Destroy();
  t.Frames(1);  // destruction is carried out at the end of this frame
  // Read only after that frame, since the tween may still step in it; from here on the value must
  // stand still.
  float seen = last;
  t.Frames(80);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(fl.IsActive());
  EXPECT_FALSE(moved);
  EXPECT_FALSE(floated);
  EXPECT_EQ(last, seen);
  // A null target gives a handle that is not active, without a crash.
  EXPECT_FALSE(Tweens::MoveWorld(nullptr, {}, 1).IsActive());
}

TEST_F(Tweening, AFailingCallbackIsLoggedAndEndsOnlyItsTween) {
  engine::log::Capture log;
  int steps = 0;
  bool otherDone = false, failedDone = false;
  // Throws on the third step, so the count stays at 3 and the completion callback is never
  // reached.
  auto bad = Tweens::Float(0, 1, 1, [&](float) {
               if (++steps == 3) throw std::runtime_error("broken step");
             }).OnComplete([&] { failedDone = true; });
  // This one fails at its end, on frame 30, while the tween below still has half its time to go.
  Tweens::Float(0, 1, 0.5f, [](float) {}).OnComplete([&] {
    throw std::runtime_error("broken end");
  });
  Tweens::Float(0, 1, 1, [](float) {}).OnComplete([&] { otherDone = true; });
  t.Frames(70);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(bad.IsActive());
  EXPECT_FALSE(failedDone);
  EXPECT_TRUE(otherDone);
  EXPECT_TRUE(log.Contains("broken step"));
  EXPECT_TRUE(log.Contains("broken end"));
}

TEST_F(Tweening, TweensMadeInsideCallbacksStartInTheNextPass) {
  std::vector<int> order;
  engine::TweenHandle second;
  Tweens::Float(0, 1, 1.0f / 60, [](float) {}).OnComplete([&] {
    order.push_back(1);
    second = Tweens::Float(0, 1, 2.0f / 60, [&](float) { order.push_back(2); });
  });
  // The first tween lasts one frame and makes the second at its end. A lone 1 in the list shows
  // that the second did not step in the same pass.
  t.Frames(1);
  EXPECT_EQ(order, (std::vector<int>{1}));
  // Two of these three frames are steps of the second tween; the last adds nothing, as it is over.
  t.Frames(3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
  EXPECT_FALSE(second.IsActive());
}

// The first tween of a run may well be made while the frame walks its systems.
struct StartsATween : engine::FrameSystem {
  float value = 0;
  // Called during the frame while the application goes through its systems; the flag keeps it to
  // one tween.
  void PointerEvents(const std::vector<engine::PlatformEvent>&) override {
    if (!started) Tweens::Float(0, 1, 0.1f, [this](float v) { value = v; });
    started = true;
  }
  bool started = false;
};

TEST_F(Tweening, TheFirstTweenMayBeMadeDuringAFrameStep) {
  auto s = std::make_shared<StartsATween>();
  t.App().AddSystem(s);
  // The tween needs six frames of the ten, and must end on 1 although it was made in the middle of
  // a frame.
  t.Frames(10);
  EXPECT_EQ(s->value, 1);
}

}  // namespace
