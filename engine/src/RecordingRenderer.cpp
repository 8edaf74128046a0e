#include "engine/Render.hpp"

namespace engine {

void RecordingRenderer::BeginFrame(Color) { current_.clear(); }

void RecordingRenderer::DrawSprite(const SpriteDraw& draw) {
  Item item;
  item.sprite = draw;
  item.sprite.clip = nullptr;
  if (draw.sprite) item.spritePath = draw.sprite->Path();
  if (draw.material) item.materialShader = draw.material->shader;
  current_.push_back(std::move(item));
}

void RecordingRenderer::DrawText(const TextDraw& draw) {
  Item item;
  item.isText = true;
  item.text = draw;
  item.text.clip = nullptr;
  current_.push_back(std::move(item));
}

Vec2 RecordingRenderer::MeasureText(const std::string& text, const TextStyle& style, float maxWidth) {
  // A fixed-pitch estimate: half the size for single-byte characters, the full
  // size for the others (Chinese glyphs are square).
  float width = 0, widest = 0;
  int lines = 1;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c == '\n') {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
      ++i;
      continue;
    }
    float w = (len == 1 ? 0.5f : 1.0f) * style.size + style.letterSpacing;
    if (style.wrap && maxWidth > 0 && width + w > maxWidth && width > 0) {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
    }
    width += w;
    i += len;
  }
  widest = std::max(widest, width);
  return {widest, lines * style.size * 1.2f * style.lineSpacing};
}

void RecordingRenderer::EndFrame() {
  last_ = std::move(current_);
  current_.clear();
  ++frames_;
}

std::vector<const RecordingRenderer::Item*> RecordingRenderer::Find(const std::string& needle) const {
  std::vector<const Item*> out;
  for (auto& i : last_)
    if ((i.isText ? i.text.text : i.spritePath).find(needle) != std::string::npos) out.push_back(&i);
  return out;
}

}  // namespace engine
