#include "SdlGeometry.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace engine::sdl {

PixelRect GameArea(int windowW, int windowH) {
  windowW = std::max(windowW, 1);
  windowH = std::max(windowH, 1);
  // Wider than 9:16 means w * 16 > h * 9.
  if (static_cast<long long>(windowW) * kAspectH <= static_cast<long long>(windowH) * kAspectW)
    return {0, 0, windowW, windowH};
  int w = std::max(1, static_cast<int>(static_cast<long long>(windowH) * kAspectW / kAspectH));
  return {(windowW - w) / 2, 0, w, windowH};
}

Vec2 WindowToGame(Vec2 window, const PixelRect& area) {
  return {window.x - static_cast<float>(area.x),
          static_cast<float>(area.h) - (window.y - static_cast<float>(area.y))};
}

Vec2 GameToWindow(Vec2 game, const PixelRect& area) {
  return {game.x + static_cast<float>(area.x),
          static_cast<float>(area.y) + static_cast<float>(area.h) - game.y};
}

int RasterStep(float pixels) {
  constexpr int kMax = 4096;
  if (!(pixels > 0)) return 32;  // also NaN
  if (pixels >= kMax) return kMax;
  int px = static_cast<int>(std::ceil(pixels));
  int step = px <= 1024 ? 32 : 128;
  return std::min(kMax, std::max(32, (px + step - 1) / step * step));
}

RasterSize VectorRasterSize(int spriteW, int spriteH, float drawnW, float drawnH) {
  spriteW = std::max(spriteW, 1);
  spriteH = std::max(spriteH, 1);
  if (!(drawnW > 0)) drawnW = static_cast<float>(spriteW);
  if (!(drawnH > 0)) drawnH = static_cast<float>(spriteH);
  double aspect = static_cast<double>(spriteW) / spriteH;
  // Cover the drawn size on both axes, then step the longer side.
  double w = std::max<double>(drawnW, drawnH * aspect);
  if (spriteW >= spriteH) {
    int rw = RasterStep(static_cast<float>(w));
    return {rw, std::max(1, static_cast<int>(std::lround(rw / aspect)))};
  }
  int rh = RasterStep(static_cast<float>(w / aspect));
  return {std::max(1, static_cast<int>(std::lround(rh * aspect))), rh};
}

RasterSize SettledRasterSize(int spriteW, int spriteH, float drawnW, float drawnH) {
  if (!(drawnW >= 1 && drawnH >= 1 && drawnW <= 4096 && drawnH <= 4096))
    return VectorRasterSize(spriteW, spriteH, drawnW, drawnH);
  const int w = static_cast<int>(std::lround(drawnW)), h = static_cast<int>(std::lround(drawnH));
  // A picture is rasterised at the largest scale that fits w x h, keeping its
  // aspect, rounded up to whole pixels.
  const double sw = std::max(spriteW, 1), sh = std::max(spriteH, 1);
  const double scale = std::min(w / sw, h / sh);
  const int rw = static_cast<int>(std::ceil(sw * scale - 1e-6)),
            rh = static_cast<int>(std::ceil(sh * scale - 1e-6));
  if (CopiedUnscaled(rw, rh, drawnW, drawnH)) return {w, h};
  // Drawn at another aspect: a large picture is rasterised stretched to the size
  // drawn, since copying it scaled costs much; a small one (a button, a badge) is
  // cheap to copy scaled and keeps sharing the stepped rasters of its aspect,
  // whatever size it is drawn at.
  if (static_cast<double>(w) * h >= kStretchedArea) return {w, h, true};
  return VectorRasterSize(spriteW, spriteH, drawnW, drawnH);
}

namespace {

// Where attribute `name` of an element's start tag sits: from the space before it
// to the end of its quoted value, and the value. Nothing when it is not there.
struct Attribute {
  std::size_t from = 0, to = 0;
  std::string_view value;
};

std::optional<Attribute> FindAttribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const std::size_t eq = at + name.size();
    if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])) || eq + 1 >= tag.size() ||
        tag[eq] != '=' || (tag[eq + 1] != '"' && tag[eq + 1] != '\''))
      continue;
    const std::size_t close = tag.find(tag[eq + 1], eq + 2);
    if (close == std::string_view::npos) return std::nullopt;
    return Attribute{at - 1, close + 1, tag.substr(eq + 2, close - eq - 2)};
  }
  return std::nullopt;
}

// A length such as "64" or "64px"; 0 when it is not one.
double Length(std::string_view text) {
  const std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  const std::string_view unit(end, static_cast<std::size_t>(s.c_str() + s.size() - end));
  return end != s.c_str() && (unit.empty() || unit == "px") && v > 0 ? v : 0;
}

}  // namespace

std::optional<std::string> StretchedSvg(std::string_view svg, int w, int h) {
  std::size_t start = svg.find("<svg");
  while (start != std::string_view::npos && start + 4 < svg.size() &&
         !std::isspace(static_cast<unsigned char>(svg[start + 4])) && svg[start + 4] != '>')
    start = svg.find("<svg", start + 1);
  if (start == std::string_view::npos || w <= 0 || h <= 0) return std::nullopt;
  const std::size_t end = svg.find('>', start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string tag(svg.substr(start, end - start));
  const bool selfClosing = !tag.empty() && tag.back() == '/';
  if (selfClosing) tag.pop_back();
  // The view box says what is drawn; without one, the root's own size does.
  std::string viewBox;
  if (auto box = FindAttribute(tag, "viewBox")) {
    viewBox = box->value;
  } else {
    auto width = FindAttribute(tag, "width"), height = FindAttribute(tag, "height");
    const double ow = width ? Length(width->value) : 0, oh = height ? Length(height->value) : 0;
    if (ow <= 0 || oh <= 0) return std::nullopt;
    viewBox = "0 0 " + std::to_string(ow) + " " + std::to_string(oh);
  }
  for (const char* name : {"width", "height", "viewBox", "preserveAspectRatio"})
    while (auto a = FindAttribute(tag, name)) tag.erase(a->from, a->to - a->from);
  tag += " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" viewBox=\"" +
         viewBox + "\" preserveAspectRatio=\"none\"";
  if (selfClosing) tag += '/';
  std::string out;
  out.reserve(svg.size() + 64);
  out.append(svg.substr(0, start)).append(tag).append(svg.substr(end));
  return out;
}

bool CopiedUnscaled(int w, int h, float drawnW, float drawnH) {
  return std::fabs(static_cast<float>(w) - drawnW) <= 1.0f &&
         std::fabs(static_cast<float>(h) - drawnH) <= 1.0f;
}

}  // namespace engine::sdl
