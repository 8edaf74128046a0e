// What a backend that keeps its last frame draws again, told by the engine's
// redraw tracking over the recording renderer's frames; and how materials read.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "DrawTestKit.hpp"
#include "engine/Material.hpp"
#include "engine/Resources.hpp"
#include "engine/backend/DrawList.hpp"
#include "engine/backend/Render.hpp"

using engine::Color;
using engine::DrawCommand;
using engine::DrawList;
using engine::Material;
using engine::MaterialEffect;
using engine::PixelBox;
using engine::RecordingRenderer;
using engine::RedrawPlan;
using engine::SpriteDraw;
using engine::TextDraw;

using draw_testing::Quad;

namespace {

// The area is 180 x 320 = 57600 pixels, so the third that separates a part from a whole redraw
// below is 19200.
constexpr int kW = 180, kH = 320;
const Color kPaper{0.95f, 0.93f, 0.88f, 1};

// A small frame: a panel, a clipped badge, a countdown and a dimmed strip.
struct Frame {
  Color clear = kPaper;
  SpriteDraw panel = Quad(10, 200, 100, 80, {0, 0, 1, 1});
  SpriteDraw badge = Quad(130, 20, 30, 30, {1, 0, 0, 1});
  engine::Rect badgeClip{120, 10, 50, 50};
  TextDraw countdown;
  Material hole;
  SpriteDraw dim = Quad(0, 0, kW, 60, {0, 0, 0, 0.5f});
  std::vector<SpriteDraw> extra;
  // The dim strip and the badge point at members of this same Frame, so a copy would still point
  // into the original. Changing the material or the clip in place reaches the draw calls without
  // touching the sprites.
  Frame() {
    countdown.text = "00:10";
    countdown.style.size = 20;
    countdown.box = {10, 100, 60, 30};
    hole.shader = "hole";
    hole.vectors["centre"] = {0.5f, 0.5f};
    hole.floats["radius"] = 0.1f;
    dim.material = &hole;
    badge.clip = &badgeClip;
  }
  // The order fixes the indices the tests rely on: panel 0, badge 1, countdown 2, dim strip 3, and
  // the extras from 4, on top of the rest.
  void Draw(RecordingRenderer& r) const {
    r.BeginFrame(clear);
    r.DrawSprite(panel);
    r.DrawSprite(badge);
    r.DrawText(countdown);
    r.DrawSprite(dim);
    for (const SpriteDraw& d : extra) r.DrawSprite(d);
    r.EndFrame();
  }
};

// The game-area pixels (rows from the top) of a rectangle in game coordinates.
PixelBox Pixels(float x, float y, float w, float h) {
  // Game y grows upwards and rows grow downwards, so both edges are flipped against kH: the panel
  // at y 200 with height 80 gives rows 40 to 120. Floor on the low edges and ceil on the high ones
  // widen a fractional rectangle outwards, so a partly touched pixel still counts.
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(kH - y - h)),
          static_cast<int>(std::ceil(x + w)), static_cast<int>(std::ceil(kH - y)), false};
}

std::string KindOf(const RedrawPlan& p) {
  switch (p.kind) {
    case RedrawPlan::Kind::Skip:
      return "skip";
    case RedrawPlan::Kind::Part:
      return "part";
    case RedrawPlan::Kind::Whole:
      return "whole";
  }
  return "?";
}

}  // namespace

// Each case draws the sample frame, changes it and checks the plan of the second drawing. A part
// must hold the changed pixels yet stay below a third of the area, and a changed frame drawn once
// more must be skipped.
TEST(RedrawTracking, EachKindOfChangeIsDrawnAsLittleAsItNeeds) {
  struct Case {
    const char* what;
    std::function<void(Frame&)> change;
    std::string kind;
    PixelBox mustCover;  // for a part: pixels it must hold (the old and new places)
  };
  // NaN is unequal to itself under ==. Setting it is a change and gives a part, but the repeated
  // frame must be a skip, which a plain float comparison would never reach.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In the clip case the box goes from x 120..170 to 110..160 and still holds the badge at
  // 130..160, so no visible pixel differs, yet a part is expected. The enlarged panel covers 170 x
  // 300 = 51000 pixels, well over 19200, and so needs a whole redraw.
  const std::vector<Case> cases = {
      {"nothing changed", [](Frame&) {}, "skip", {}},
      {"a value that is not a number matches itself", [nan](Frame& f) { f.panel.tint.r = nan; },
       "part", Pixels(10, 200, 100, 80)},
      {"the countdown ticks", [](Frame& f) { f.countdown.text = "00:09"; }, "part",
       Pixels(10, 100, 60, 30)},
      {"the panel moves a little",
       [](Frame& f) { f.panel.corners[0].x = f.panel.corners[1].x = 14; }, "part",
       Pixels(10, 200, 100, 80)},
      {"the hole's material changed in place", [](Frame& f) { f.hole.floats["radius"] = 0.2f; },
       "part", Pixels(0, 0, kW, 60)},
      {"the badge's clip moved", [](Frame& f) { f.badgeClip.x = 110; }, "part",
       Pixels(130, 20, 30, 30)},
      {"a call more",
       [](Frame& f) {
         f.extra.push_back(Quad(0, 0, 5, 5, {0, 0, 0, 1}));
       },
       "whole",
       {}},
      {"another background", [](Frame& f) { f.clear = Color::White(); }, "whole", {}},
      {"more than a third of the area changed",
       [](Frame& f) { f.panel = Quad(0, 0, 170, 300, f.panel.tint); },
       "whole",
       {}},
  };
  for (const Case& c : cases) {
    RecordingRenderer r({kW, kH});
    Frame f;
    f.Draw(r);
    EXPECT_EQ(KindOf(r.LastPlan()), "whole") << c.what << ": the first frame";
    c.change(f);
    f.Draw(r);
    const RedrawPlan& plan = r.LastPlan();
    EXPECT_EQ(KindOf(plan), c.kind) << c.what;
    if (c.kind == "part") {
      // The expected box is tested against the plan, not for equality, so the part may be somewhat
      // larger than the change.
      EXPECT_TRUE(c.mustCover.Inside(plan.part)) << c.what;
      EXPECT_LT(plan.part.Area(), kW * kH / 3) << c.what;
    }
    if (c.kind != "skip") {
      f.Draw(r);  // the same again: the changed picture is what the target holds
      EXPECT_EQ(KindOf(r.LastPlan()), "skip") << c.what << ", repeated";
    }
  }
}

TEST(RedrawTracking, TheOtherTargetCatchesUpOnWhatItMissed) {
  // Two targets drawn in turn: a change drawn into one must also reach the
  // other the next time that one is drawn into.
  engine::RedrawTracker tracker(2);
  struct NoText final : engine::DrawFacts {
    bool TextExtent(const TextDraw&, engine::Rect*) override { return false; }
  } facts;
  // Records a red quad at x = ax and a blue one at x = bx, then plays the backend's role. A
  // skipped frame calls neither Drawn nor Shown, so the turn stays with the same target.
  auto frame = [&](float ax, float bx) {
    DrawList& l = tracker.Recording();
    l.Begin(kPaper, kW, kH);
    DrawList::Problem p;
    l.AddSprite(Quad(ax, 10, 10, 10, {1, 0, 0, 1}), &p);
    l.AddSprite(Quad(bx, 200, 10, 10, {0, 0, 1, 1}), &p);
    RedrawPlan plan = tracker.Finish(false, facts);
    if (plan.kind != RedrawPlan::Kind::Skip) {
      tracker.Drawn();
      tracker.Shown();
    }
    return plan;
  };
  EXPECT_EQ(KindOf(frame(10, 10)), "whole");  // target 0
  // Skipped although target 1, the next in turn, is still blank: the same picture is already on
  // show.
  EXPECT_EQ(KindOf(frame(10, 10)), "skip");
  RedrawPlan first = frame(20, 10);  // target 1 is still blank
  EXPECT_EQ(KindOf(first), "whole");
  // Target 0 still holds (10, 10). Red went from 10 to 20 and blue from 10 to 30, each 10 wide, so
  // their old and new places span 10 to 30 and 10 to 40. A comparison with the previous frame
  // alone would find only the blue move.
  RedrawPlan second = frame(20, 30);  // target 0: behind by the red move as well
  ASSERT_EQ(KindOf(second), "part");
  EXPECT_TRUE(Pixels(10, 10, 20, 10).Inside(second.part)) << "the move target 0 missed";
  EXPECT_TRUE(Pixels(10, 200, 30, 10).Inside(second.part)) << "this frame's move";
  // Target 1 holds (20, 10), so only blue differs; its places at 10 and 40 span 10 to 50.
  RedrawPlan third = frame(20, 40);  // target 1: behind by the blue moves only
  ASSERT_EQ(KindOf(third), "part");
  EXPECT_TRUE(Pixels(10, 200, 40, 10).Inside(third.part));
  EXPECT_TRUE(third.part.Apart(Pixels(10, 10, 20, 10))) << "the red move is already there";

  // The next frame repeats the picture just shown, but after a reset the tracker may not count on
  // what the targets hold, so it must answer whole, not skip.
  tracker.Reset(2);  // lost targets
  EXPECT_EQ(KindOf(frame(20, 40)), "whole");
}

TEST(RedrawTracking, CallsUnderALaterOpaqueQuadAreNotDrawn) {
  Frame f;
  RecordingRenderer r({kW, kH});
  auto hidden = [&] {
    f.Draw(r);
    const auto& h = r.LastPlan().hidden;
    std::string out;
    for (bool b : h) out += b ? 'h' : '.';
    return out;
  };
  // panel, badge, countdown, dim, then the extras.
  EXPECT_EQ(hidden(), "....") << "nothing covers anything";
  f.extra = {Quad(0, 0, kW, kH, {1, 1, 1, 1})};
  EXPECT_EQ(hidden(), "hhhh.") << "a full-screen opaque quad hides all under it, text too";
  f.extra = {Quad(0, 0, kW, kH, {1, 1, 1, 0.99f})};
  EXPECT_EQ(hidden(), ".....") << "a translucent one hides nothing";
  // The cover spans y 80 to 290. That holds the panel (200 to 280) and the countdown box (100 to
  // 130), but not the badge (20 to 50) or the strip (0 to 60).
  f.extra = {Quad(0, 80, kW, 210, {1, 1, 1, 1})};
  EXPECT_EQ(hidden(), "h.h..") << "only what lies wholly inside it";
  // This cover reaches 2 pixels beyond the panel on every side and still does not hide it.
  f.extra = {Quad(8, 198, 104, 84, {1, 1, 1, 1})};
  EXPECT_EQ(hidden(), ".....") << "edges within a pixel or two are not counted as covered";
  // The clip leaves y 150 to 320 of the cover: the panel lies inside, the countdown at 100 to 130
  // does not. The sprite holds a pointer to it, so the clip must outlive the draw.
  engine::Rect clip{0, 150, kW, 170};
  f.extra = {Quad(0, 0, kW, kH, {1, 1, 1, 1})};
  f.extra[0].clip = &clip;
  EXPECT_EQ(hidden(), "h....") << "a clipped cover hides only inside its clip";
  f.extra = {Quad(0, 0, kW, kH, {1, 1, 1, 1}), Quad(0, 0, 20, 20, {0, 0, 0, 1})};
  EXPECT_EQ(hidden(), "hhhh..") << "what comes after the cover is drawn";
}

// An input reads the property it is bound to, or the one of its own name when unbound. Missing or
// unusable values fall back to centre 0.5, 0.5 and radius 0.
TEST(Materials, ReadTheirEffectAndInputsThroughTheirOwnNames) {
  struct Case {
    const char* what;
    std::function<void(Material&)> make;
    MaterialEffect effect;
    float u, v, radius;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"no shader", [](Material&) {}, MaterialEffect::None, 0.5f, 0.5f, 0},
      {"grey", [](Material& m) { m.shader = "grey"; }, MaterialEffect::Grey, 0.5f, 0.5f, 0},
      {"an unknown shader draws the picture as it is", [](Material& m) { m.shader = "glow"; },
       MaterialEffect::None, 0.5f, 0.5f, 0},
      {"hole, inputs of their own names",
       [](Material& m) {
         m.shader = "hole";
         m.vectors["centre"] = {0.25f, 0.75f, 0, 0};
         m.floats["radius"] = 0.2f;
       },
       MaterialEffect::Hole, 0.25f, 0.75f, 0.2f},
      {"hole, inputs fed by other properties",
       [](Material& m) {
         m.shader = "hole";
         m.vectors["_At"] = {0.3f, 0.4f};
         m.floats["_Size"] = 0.1f;
         m.floats["radius"] = 0.9f;  // not what feeds the input
         m.inputs = {{"centre", "_At"}, {"radius", "_Size"}};
       },
       MaterialEffect::Hole, 0.3f, 0.4f, 0.1f},
      {"hole, nothing set", [](Material& m) { m.shader = "hole"; }, MaterialEffect::Hole, 0.5f,
       0.5f, 0},
      {"hole, values that are not numbers or too short or negative",
       [nan](Material& m) {
         m.shader = "hole";
         // One bad component discards the whole centre: 0.2 would be usable alone, yet v is
         // expected to be 0.5.
         m.vectors["centre"] = {nan, 0.2f};
         m.floats["radius"] = -1;
       },
       MaterialEffect::Hole, 0.5f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    Material m;
    c.make(m);
    engine::MaterialLook look = engine::LookOf(&m);
    EXPECT_EQ(look.effect, c.effect) << c.what;
    EXPECT_FLOAT_EQ(look.centre[0], c.u) << c.what;
    EXPECT_FLOAT_EQ(look.centre[1], c.v) << c.what;
    EXPECT_FLOAT_EQ(look.radius, c.radius) << c.what;
  }
  EXPECT_EQ(engine::LookOf(nullptr).effect, MaterialEffect::None);

  // The recording renderer and every backend see the same description.
  RecordingRenderer r({kW, kH});
  Frame f;
  f.hole.floats["radius"] = 0.3f;
  f.Draw(r);
  // Index 3 is the dim strip, the one call in the frame with a material.
  EXPECT_EQ(r.LastFrame()[3].materialShader, "hole");
}

TEST(Materials, ProblemsOfAMaterialFileAreNamed) {
  struct Case {
    const char* what;
    std::function<void(Material&)> make;
    std::string finding;  // empty: sound
  };
  const std::vector<Case> cases = {
      {"plain", [](Material&) {}, ""},
      {"grey", [](Material& m) { m.shader = "grey"; }, ""},
      {"hole with its inputs bound",
       [](Material& m) {
         m.shader = "hole";
         m.vectors["_At"] = {0.5f, 0.5f};
         m.floats["_Size"] = 0;
         m.inputs = {{"centre", "_At"}, {"radius", "_Size"}};
       },
       ""},
      {"unknown shader", [](Material& m) { m.shader = "glow"; }, "shader \"glow\""},
      {"an input the effect lacks",
       [](Material& m) {
         m.shader = "hole";
         // No property "_Tint" exists either, but exactly one finding is expected, so an unknown
         // input is not reported a second time for its property.
         m.inputs = {{"colour", "_Tint"}};
       },
       "inputs.colour"},
      {"an input fed by a missing property",
       [](Material& m) {
         m.shader = "hole";
         m.inputs = {{"radius", "_Size"}};
       },
       "inputs.radius: no float property \"_Size\""},
      {"an input fed by a property of the wrong kind",
       [](Material& m) {
         m.shader = "hole";
         // The property exists, but as a float, while centre needs a vector: the lookup goes by
         // kind as well as by name.
         m.floats["_At"] = 1;
         m.inputs = {{"centre", "_At"}};
       },
       "inputs.centre: no vector property"},
  };
  for (const Case& c : cases) {
    Material m;
    c.make(m);
    auto found = engine::MaterialProblems(m);
    if (c.finding.empty()) {
      EXPECT_TRUE(found.empty()) << c.what << ": " << (found.empty() ? "" : found[0]);
    } else {
      // This must be an ASSERT because found[0] is read next. It leaves the whole test, so the
      // cases after a failing one are not tried.
      ASSERT_EQ(found.size(), 1u) << c.what;
      EXPECT_NE(found[0].find(c.finding), std::string::npos) << c.what << ": " << found[0];
    }
  }
}
