// Sliding UI rectangles by their corner offsets or anchored position.
#include <gtest/gtest.h>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "engine/RectTransform.hpp"
#include "engine/Tween.hpp"
#include "engine/Ui.hpp"
#include "framework/UIMotionTools.hpp"
#include "support/TestApp.hpp"

using engine::Node;
using net::quillfen::UIMotionTools;

namespace {

// Requests slides of one panel under a canvas and checks where its rectangle stands as time is
// stepped. SetUp registers the UI components before it adds any, and gives the panel x offsets of
// -7 and 9, so that a vertical slide which disturbed the other axis would show. The tests go
// through the shared UIMotionTools instance, advance time with t.Seconds and count end callbacks
// in finished.
class UIMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterUiComponents();
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    Node* n = Node::Create("Panel", canvas);
    rect = n->AddComponent<engine::RectTransform>();
    rect->Anchors({0, 0}, {1, 1});
    rect->OffsetMin({-7, 0});
    rect->OffsetMax({9, 0});
  }
  testing_support::TestApp t;
  engine::RectTransform* rect = nullptr;
  int finished = 0;
};

TEST_F(UIMotion, OffsetsFollowTheDefaultEaseAndKeepTheOtherAxis) {
  UIMotionTools::Instance().MoveUIVerticaByTopAndBottom(0, 100, 10, 210, 1, rect,
                                                        [this] { ++finished; });
  t.Seconds(0.5);
  // OutQuad at half time gives 1 - 0.5 * 0.5 = 0.75, so the lower offset is due near 75 and the
  // upper near 10 + 150 = 160. The upper one travels twice as far, hence its doubled tolerance.
  const float v = engine::ApplyEase(engine::Ease::OutQuad, 0.5f);
  EXPECT_NEAR(rect->OffsetMin().y, 100 * v, 1.0);
  EXPECT_NEAR(rect->OffsetMax().y, 10 + 200 * v, 2.0);
  t.Seconds(0.6);
  EXPECT_EQ(rect->OffsetMin(), (engine::Vec2{-7, 100}));
  EXPECT_EQ(rect->OffsetMax(), (engine::Vec2{9, 210}));
  EXPECT_EQ(finished, 1);

  UIMotionTools::Instance().MoveUIHorizontalByTopAndBottom(0, -20, 0, 20, 0.5f, rect);
  t.Seconds(0.6);
  EXPECT_EQ(rect->OffsetMin(), (engine::Vec2{-20, 100}));
  EXPECT_EQ(rect->OffsetMax(), (engine::Vec2{20, 210}));
}

TEST_F(UIMotion, AnchoredPositionJumpsToItsStartThenSlides) {
  rect->Anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->AnchoredPosition({30, 0});
  UIMotionTools::Instance().MoveUIVerticalByAnchoredPosition3D(-400, 0, 1, rect,
                                                               [this] { ++finished; });
  EXPECT_EQ(rect->AnchoredPosition(), (engine::Vec2{30, -400})) << "at once";
  t.Seconds(1.1);
  EXPECT_EQ(rect->AnchoredPosition(), (engine::Vec2{30, 0}));
  EXPECT_EQ(finished, 1);
}

TEST_F(UIMotion, NoRectangleIsReportedAndNothingRuns) {
  engine::log::Capture log;
  UIMotionTools::Instance().MoveUIVerticalByAnchoredPosition3D(0, 1, 0.1f, nullptr,
                                                               [this] { ++finished; });
  UIMotionTools::Instance().MoveUIVerticaByTopAndBottom(0, 1, 0, 1, 0.1f, nullptr);
  t.Seconds(0.5);
  EXPECT_EQ(log.Count(engine::log::Level::Error), 2u);
  EXPECT_TRUE(log.Contains("未设置移动对象"));
  EXPECT_EQ(finished, 0);
}

TEST_F(UIMotion, AMotionWhoseRectangleIsDestroyedEndsWithoutFinishing) {
  UIMotionTools::Instance().MoveUIVerticaByTopAndBottom(0, 100, 0, 100, 1, rect,
                                                        [this] { ++finished; });
  t.Seconds(0.3);
  rect->GetNode()->Destroy();
  // The slide had 0.7 seconds left when its node was destroyed, so a full second shows that the
  // callback was dropped and not merely late.
  t.Seconds(1);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(engine::Tweens::ActiveCount(), 0u);
}

}  // namespace
