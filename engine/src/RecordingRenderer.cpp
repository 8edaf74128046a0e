/*
 * Stands in for a drawing backend by keeping a record of what was drawn, so that callers can
 * search it. Each draw call goes two ways: into the redraw tracker's list, from which EndFrame
 * works out the redraw plan, and into the current item list. BeginFrame empties that list and
 * EndFrame turns it into the last frame, which is the one Find looks through.
 */
#include <cmath>

#include "engine/backend/DrawList.hpp"
#include "engine/backend/Render.hpp"

namespace engine {

// What a backend would know, estimated as MeasureText estimates.
class RecordingRenderer::Facts final : public DrawFacts {
 public:
  bool TextExtent(const TextDraw& d, Rect* out) override {
    // Room for glyphs that leave the box: size 20 with outline 2 gives 4 + 10 + 2 = 16, and a
    // character offset of -30 raises it to 4 + 10 + 30 = 44. Offsets that are not finite are
    // passed over.
    float pad = 4 + d.style.size * 0.5f + std::max(0.0f, d.style.outlineWidth);
    for (float o : d.charOffsets)
      if (std::isfinite(o)) pad = std::max(pad, 4 + d.style.size * 0.5f + std::fabs(o));
    *out = {d.box.x - pad, d.box.y - pad, d.box.w + 2 * pad, d.box.h + 2 * pad};
    return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->w) &&
           std::isfinite(out->h);
  }
  // Only an untextured sprite with full alpha is sure to hide what lies under it.
  bool Opaque(const DrawCommand& c) override {
    return c.kind == DrawCommand::Kind::Sprite && !c.sprite && c.tint.a >= 1;
  }
};

RecordingRenderer::RecordingRenderer(Vec2 size)
    : size_(size),
      redraws_(std::make_unique<RedrawTracker>(1)),
      facts_(std::make_unique<Facts>()),
      plan_(std::make_unique<RedrawPlan>()) {}

RecordingRenderer::~RecordingRenderer() = default;

const RedrawPlan& RecordingRenderer::LastPlan() const {
  return *plan_;
}

void RecordingRenderer::BeginFrame(Color clear) {
  current_.clear();
  redraws_->Recording().Begin(clear, static_cast<int>(std::lround(size_.x)),
                              static_cast<int>(std::lround(size_.y)));
}

void RecordingRenderer::DrawSprite(const SpriteDraw& draw) {
  DrawList::Problem problem;
  redraws_->Recording().AddSprite(draw, &problem);
  Item item;
  item.sprite = draw;
  // The item outlives this call, so it keeps no pointer to the caller's clip.
  item.sprite.clip = nullptr;
  if (draw.sprite) item.spritePath = draw.sprite->Path();
  if (draw.material) item.materialShader = draw.material->shader;
  current_.push_back(std::move(item));
}

void RecordingRenderer::DrawText(const TextDraw& draw) {
  DrawList::Problem problem;
  redraws_->Recording().AddText(draw, &problem);
  Item item;
  item.isText = true;
  item.text = draw;
  item.text.clip = nullptr;
  current_.push_back(std::move(item));
}

Vec2 RecordingRenderer::MeasureText(const std::string& text, const TextStyle& style,
                                    float maxWidth) {
  // A fixed-pitch estimate: half the size for single-byte characters, the full
  // size for the others (Chinese glyphs are square).
  float width = 0, widest = 0;
  int lines = 1;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte of a UTF-8 character tells its length, so the loop steps by characters.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c == '\n') {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
      ++i;
      continue;
    }
    float w = (len == 1 ? 0.5f : 1.0f) * style.size + style.letterSpacing;
    // A line takes at least one character, however narrow maxWidth is. Breaks fall between any two
    // characters, not at words.
    if (style.wrap && maxWidth > 0 && width + w > maxWidth && width > 0) {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
    }
    width += w;
    i += len;
  }
  widest = std::max(widest, width);
  // Ten ASCII letters at size 20, without letter spacing, measure 100 wide and 24 high at line
  // spacing 1.
  return {widest, lines * style.size * 1.2f * style.lineSpacing};
}

void RecordingRenderer::EndFrame() {
  *plan_ = redraws_->Finish(false, *facts_);
  // A skipped frame was not drawn, so the tracker is not told that it was.
  if (plan_->kind != RedrawPlan::Kind::Skip) redraws_->Drawn();
  last_ = std::move(current_);
  // A moved-from vector has no promised content, hence the clear.
  current_.clear();
  ++frames_;
}

std::vector<const RecordingRenderer::Item*> RecordingRenderer::Find(
    const std::string& needle) const {
  // The pointers lead into last_ and hold until the next EndFrame.
  std::vector<const Item*> out;
  for (auto& i : last_)
    if ((i.isText ? i.text.text : i.spritePath).find(needle) != std::string::npos)
      out.push_back(&i);
  return out;
}

}  // namespace engine
