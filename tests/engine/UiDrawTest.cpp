// What the UI draws: order, corners, colours, button states.
#include <gtest/gtest.h>

#include "UiTestKit.hpp"

using engine::Color;
using engine::Node;
using engine::RecordingRenderer;
using engine::Vec2;
using ui_test::UiTest;

namespace {

// Builds small UI trees, runs a frame and inspects what the recording renderer was given. Canvas
// layouts are in units of a 1080 by 1920 reference, so a 540 by 960 screen halves positions, sizes
// and text measures; the other tests see them unscaled. Items are recorded in drawing order, which
// lets tests refer to them by index. Press, MoveTo and Release are followed by checks without a
// further frame, while Inject needs one run after it.
class Drawing : public UiTest {
 protected:
  // The record of the latest frame, by reference; tests call this again after each frame.
  const std::vector<RecordingRenderer::Item>& Frame() {
    return t.Platform().Recorder().LastFrame();
  }
  engine::Image* ImageOf(Node* n, Color c) {
    auto* img = n->GetComponent<engine::Image>();
    img->SetColor(c);
    return img;
  }
  // The drawn items whose tint is `c`, which tells the boxes apart.
  std::vector<const RecordingRenderer::Item*> Tinted(Color c) {
    std::vector<const RecordingRenderer::Item*> out;
    for (auto& i : Frame())
      if (!i.isText && i.sprite.tint == c) out.push_back(&i);
    return out;
  }
};

// Corners go bottom left, top left, top right, bottom right, with y pointing up, so corners[2] is
// the top right one.
void ExpectCorners(const engine::SpriteDraw& d, Vec2 bottomLeft, Vec2 topRight, const char* what) {
  Vec2 want[4] = {bottomLeft, {bottomLeft.x, topRight.y}, topRight, {topRight.x, bottomLeft.y}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(d.corners[i].x, want[i].x, 1e-3) << what << " corner " << i;
    EXPECT_NEAR(d.corners[i].y, want[i].y, 1e-3) << what << " corner " << i;
  }
}

TEST_F(Drawing, CanvasesAndElementsDrawInOrderWithTheirCornersAndAlpha) {
  Node* overlayA = MakeCanvas("OverlayA", 2);
  Node* backdrop = MakeCanvas("Backdrop", 0, true);
  Node* overlayB = MakeCanvas("OverlayB", 2);
  Node* early = MakeCanvas("Early", -1);
  // Gives each box a sprite of its own on top of the image that Box makes.
  auto name = [&](Node* parent, const char* n, engine::Rect r) {
    Node* box = Box(n, parent, r);
    box->GetComponent<engine::Image>()->SetSprite(std::make_shared<engine::Sprite>(8, 8, true));
    return box;
  };
  name(overlayA, "TopA", {0, 0, 10, 10});
  name(backdrop, "Bg", {0, 0, 1080, 1920});
  name(overlayB, "TopB", {0, 0, 10, 10});
  name(early, "Early", {0, 0, 10, 10});
  Node* a = name(canvas, "A", {100, 200, 300, 100});
  // B is placed relative to A: 100 + 10 and 200 + 10 give (110, 210), which is (55, 105) on the
  // half-size screen.
  name(a, "B", {10, 10, 20, 20});
  Node* c = name(canvas, "C", {0, 0, 50, 50});
  Node* hidden = name(canvas, "Hidden", {0, 0, 50, 50});
  // An inactive node draws nothing, so eight boxes make seven items.
  hidden->SetActive(false);
  ImageOf(a, {1, 0, 0, 1});
  ImageOf(c, {0, 1, 0, 0.8f});
  c->AddComponent<engine::CanvasGroup>()->Alpha(0.5f);
  // Sits on the canvas itself and so reaches A, B and C, but not the boxes of the other canvases.
  canvas->AddComponent<engine::CanvasGroup>()->Alpha(0.5f);
  t.Platform().SetScreen({540, 960});
  t.Frames(1);

  std::vector<const RecordingRenderer::Item*> items;
  for (auto& i : Frame()) items.push_back(&i);
  // Before the world the backdrop, after it by sort order, ties in scene order:
  // Bg, Early, A, B, C, TopA, TopB (each told apart by its corners and tint).
  ASSERT_EQ(items.size(), 7u);
  EXPECT_NEAR(items[0]->sprite.corners[2].x, 540, 1e-3) << "Bg covers the screen";
  EXPECT_NEAR(items[0]->sprite.corners[2].y, 960, 1e-3) << "Bg covers the screen";
  ExpectCorners(items[1]->sprite, {0, 0}, {5, 5}, "Early");
  ExpectCorners(items[5]->sprite, {0, 0}, {5, 5}, "TopA");
  ExpectCorners(items[6]->sprite, {0, 0}, {5, 5}, "TopB");
  ExpectCorners(items[2]->sprite, {50, 100}, {200, 150}, "A on a half-size screen");
  ExpectCorners(items[3]->sprite, {55, 105}, {65, 115}, "B inside A");
  EXPECT_EQ(items[2]->sprite.tint, (Color{1, 0, 0, 0.5f})) << "the canvas's group halves the alpha";
  // The image's own 0.8 times its group's 0.5 times the canvas's 0.5 gives 0.2.
  EXPECT_NEAR(items[4]->sprite.tint.a, 0.8f * 0.5f * 0.5f, 1e-6) << "groups multiply";
  EXPECT_EQ(items[4]->sprite.tint.g, 1);
  EXPECT_EQ(items[1]->sprite.tint.a, 1) << "other canvases are not affected";

  // Fully transparent subtrees are skipped.
  c->GetComponent<engine::CanvasGroup>()->Alpha(0);
  t.Frames(1);
  // C is left out altogether, not recorded with an alpha of zero.
  EXPECT_EQ(Frame().size(), 6u);
}

TEST_F(Drawing, ImagesPassFillMaterialAndAspect) {
  Node* n = Box("img_Bar", canvas, {100, 100, 400, 100});
  auto* img = n->GetComponent<engine::Image>();
  img->Fill(engine::FillMethod::Horizontal);
  // Above the range on purpose: the setter clamps, so the getter returns 1.
  img->FillAmount(1.5f);
  EXPECT_EQ(img->FillAmount(), 1) << "fill amount is clamped";
  img->FillAmount(0.3f);
  auto grey = std::make_shared<engine::Material>();
  grey->shader = "grey";
  img->SetMaterial(grey);
  t.Frames(1);
  ASSERT_EQ(Frame().size(), 1u);
  EXPECT_EQ(Frame()[0].sprite.fill, engine::FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(Frame()[0].sprite.fillAmount, 0.3f);
  EXPECT_EQ(Frame()[0].materialShader, "grey");
  EXPECT_EQ(Frame()[0].sprite.sprite, nullptr) << "no sprite: a plain quad";

  // Back to no material, which is recorded as an empty shader name. The fill of 0.3 stays set and
  // does not narrow the corners checked below.
  img->SetMaterial(nullptr);
  // The square can be at most 100 high in a rect of 400 by 100, so it is 100 wide too and starts
  // at 100 + (400 - 100) / 2 = 250.
  img->SetSprite(std::make_shared<engine::Sprite>(100, 100, true));
  img->PreserveAspect(true);
  t.Frames(1);
  EXPECT_EQ(Frame()[0].materialShader, "");
  ExpectCorners(Frame()[0].sprite, {250, 100}, {350, 200},
                "a square sprite centred in a wide rect");

  img->FillAmount(0);
  t.Frames(1);
  EXPECT_TRUE(Frame().empty()) << "an empty fill draws nothing";
}

TEST_F(Drawing, PressedAndDisabledButtonsLookDifferent) {
  Node* n = Box("btn_Go", canvas, {100, 100, 200, 100});
  // Made without an image, so the frame holds two items: the button's quad at 0 and this text at
  // 1.
  Node* label = Box("Label", n, {0, 0, 200, 100}, false);
  auto* text = label->AddComponent<engine::Text>();
  text->SetText("出发");
  text->FontSize(40);
  auto* button = n->AddComponent<engine::Button>();
  t.Frames(1);
  ExpectCorners(Frame()[0].sprite, {100, 100}, {300, 200}, "at rest");
  EXPECT_EQ(Frame()[0].sprite.tint, Color::White());

  // The centre is (200, 150). Half the width shrinks from 100 to 94 and half the height from 50 to
  // 47, hence 106 to 294 and 103 to 197.
  Press({200, 150});
  ExpectCorners(Frame()[0].sprite, {106, 103}, {294, 197}, "pressed: 0.94 about the centre");
  EXPECT_LT(Frame()[0].sprite.tint.r, 1) << "and darker";
  EXPECT_NEAR(Frame()[1].text.style.size, 40 * 0.94f, 1e-3) << "the label shrinks with it";
  // The label covers the whole button, so its left edge moves along with the button's.
  EXPECT_NEAR(Frame()[1].text.box.x, 106, 1e-3);
  EXPECT_EQ(Frame()[1].text.style.color, Color::Black()) << "only the button's own node darkens";
  Release({200, 150});
  ExpectCorners(Frame()[0].sprite, {100, 100}, {300, 200}, "released");

  // Disabling alone changes no colour; the grey look needs a disabled colour to be set as well.
  button->Interactable(false);
  t.Frames(1);
  EXPECT_EQ(Frame()[0].sprite.tint, Color::White()) << "no disabledColor: drawn as usual";
  button->DisabledColor(Color{0.5f, 0.5f, 0.5f, 1});
  // A disabled button takes no press: it keeps its full size and its disabled colour instead of
  // the pressed tint.
  Press({200, 150});
  EXPECT_EQ(Frame()[0].sprite.tint, (Color{0.5f, 0.5f, 0.5f, 1})) << "greyed, and not pressed";
  ExpectCorners(Frame()[0].sprite, {100, 100}, {300, 200}, "disabled press");
  Release({200, 150});
}

// The press look lasts exactly while a release would click: it goes when the
// finger slides off (and comes back with it) and for good once the press turns
// into a drag of something around the button.
TEST_F(Drawing, APressLooksPressedOnlyWhileItsReleaseWouldClick) {
  Node* strip = Box("Strip", canvas, {0, 0, 600, 400});  // takes drags, as a scrolled list would
  auto* dragger = strip->AddComponent<ui_test::Probe>();
  // With this the strip accepts drags, so a press on the button can turn into a drag of the strip.
  dragger->kinds = engine::pointer::kAnyDrag;
  Node* n = Box("btn_Go", strip, {100, 100, 200, 100});
  auto* button = n->AddComponent<engine::Button>();
  int clicks = 0;
  button->OnClick().AddListener([&] { ++clicks; });
  // The strip is item 0 and the button, its child, item 1.
  auto pressedLook = [&] { return Frame()[1].sprite.tint == engine::Button::kPressedTint; };
  struct Step {
    const char* what;
    engine::PlatformEvent::Type type;
    Vec2 at;
    bool pressed;
  };
  using T = engine::PlatformEvent::Type;
  // A slide of 6 is still a press, and its release clicks. A slide of 40 stays over the button but
  // starts the strip's drag, which ends the press: coming back does not revive it, and the release
  // does not click.
  const std::vector<std::vector<Step>> walks = {
      {{"press", T::PointerDown, {200, 150}, true},
       {"a slide below the drag threshold", T::PointerMove, {206, 150}, true},
       {"release", T::PointerUp, {206, 150}, false}},
      {{"press", T::PointerDown, {200, 150}, true},
       {"a drag begins on the button", T::PointerMove, {240, 150}, false},
       {"back to the centre", T::PointerMove, {200, 150}, false},
       {"release", T::PointerUp, {200, 150}, false}},
  };
  // Running totals: the first walk clicks once, the second adds nothing.
  const int clicksAfter[] = {1, 1};
  for (std::size_t w = 0; w < walks.size(); ++w)
    for (const Step& s : walks[w]) {
      // Each event gets a frame of its own, so the state and the drawn look are checked together
      // and neither may lag behind the other.
      Inject(s.type, s.at);
      t.Frames(1);
      EXPECT_EQ(button->IsPressed(), s.pressed) << "walk " << w << ": " << s.what;
      EXPECT_EQ(pressedLook(), s.pressed) << "walk " << w << ": " << s.what << ", in that frame";
      if (s.type == T::PointerUp) {
        EXPECT_EQ(clicks, clicksAfter[w]) << "walk " << w;
      }
    }

  // Without anything that drags, sliding off and back on is followed.
  dragger->kinds = 0;
  // No drag can take the press over now, so it survives leaving the button, and the look depends
  // on whether the pointer is over it.
  Press({200, 150});
  EXPECT_TRUE(pressedLook());
  // Outside the button, which spans 100 to 300 by 100 to 200, but still on the strip.
  MoveTo({400, 300});
  EXPECT_FALSE(pressedLook()) << "off the button";
  ExpectCorners(Frame()[1].sprite, {100, 100}, {300, 200}, "at rest size");
  MoveTo({290, 190});
  EXPECT_TRUE(pressedLook()) << "back over it";
  ExpectCorners(Frame()[1].sprite, {106, 103}, {294, 197}, "pressed size");
  MoveTo({400, 300});
  Release({400, 300});
  // The total is still the one click of the first walk.
  EXPECT_EQ(clicks, 1) << "released off the button: no click";
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(Drawing, TextIsDrawnInItsRectScaledToTheScreen) {
  Node* n = Box("txt_Level", canvas, {100, 1700, 400, 100}, false);
  auto* text = n->AddComponent<engine::Text>();
  text->SetText("第 12 关");
  text->FontSize(48);
  text->Alignment(engine::TextAlign::UpperRight);
  text->LetterSpacing(4);
  text->OutlineColor({1, 1, 1, 1});
  text->OutlineWidth(2);
  // Half the reference size in both directions, so every length below is half of what was set.
  t.Platform().SetScreen({540, 960});
  t.Frames(1);
  ASSERT_EQ(Frame().size(), 1u);
  // Refers into the recorded frame, so it is used only before the next frame runs.
  const auto& d = Frame()[0].text;
  EXPECT_EQ(d.text, "第 12 关");
  EXPECT_EQ(d.box, (engine::Rect{50, 850, 200, 50}));
  EXPECT_FLOAT_EQ(d.style.size, 24);
  EXPECT_FLOAT_EQ(d.style.letterSpacing, 2);
  EXPECT_FLOAT_EQ(d.style.outlineWidth, 1);
  // UpperRight is passed on as two separate alignments, one for each axis.
  EXPECT_EQ(d.style.h, engine::HAlign::Right);
  EXPECT_EQ(d.style.v, engine::VAlign::Top);
  // The exact size depends on how the text is measured, so only its being positive is checked.
  Vec2 size = text->PreferredSize();
  EXPECT_GT(size.x, 0);
  EXPECT_GT(size.y, 0);
  text->SetText("");
  // An empty text gives no item at all, not an item with an empty string.
  t.Frames(1);
  EXPECT_TRUE(Frame().empty());
}

}  // namespace
