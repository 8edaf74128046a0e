// The desktop renderer's drawing primitives: quads (plain, filled in part,
// turned) and the "hole" effect, each as one SDL call.
#include <algorithm>
#include <array>
#include <cmath>

#include "SdlInternal.hpp"

namespace engine {

namespace {

float Distance(Vec2 a, Vec2 b) {
  return (a - b).Length();
}

struct Uv {
  float u, v;
};

// A point of the quad from its normalised coordinates (bilinear in the corners).
Vec2 QuadPoint(const Vec2 (&c)[4], float u, float v) {
  // corners: bottom-left, top-left, top-right, bottom-right
  Vec2 bottom = c[0] + (c[3] - c[0]) * u;
  Vec2 top = c[1] + (c[2] - c[1]) * u;
  return bottom + (top - bottom) * v;
}

// The part of the unit square a fill shows, as a triangle list in uv.
void FillTriangles(FillMethod fill, float amount, std::vector<Uv>& out) {
  auto rect = [&](float u0, float v0, float u1, float v1) {
    out.insert(out.end(), {{u0, v0}, {u0, v1}, {u1, v1}, {u0, v0}, {u1, v1}, {u1, v0}});
  };
  switch (fill) {
    case FillMethod::None:
      rect(0, 0, 1, 1);
      return;
    case FillMethod::Horizontal:
      rect(0, 0, amount, 1);
      return;
    case FillMethod::Vertical:
      rect(0, 0, 1, amount);
      return;
    case FillMethod::Radial360: {
      // A fan around the centre, clockwise from straight up.
      constexpr float kTau = 6.28318530718f;
      float end = kTau * amount;
      auto edge = [](float a) {
        float dx = std::sin(a), dy = std::cos(a);
        float k = 0.5f / std::max(std::fabs(dx), std::fabs(dy));
        return Uv{0.5f + dx * k, 0.5f + dy * k};
      };
      std::vector<Uv> rim{edge(0)};
      for (float corner : {kTau / 8, 3 * kTau / 8, 5 * kTau / 8, 7 * kTau / 8})
        if (corner < end) rim.push_back(edge(corner));
      rim.push_back(edge(end));
      for (std::size_t i = 1; i < rim.size(); ++i)
        out.insert(out.end(), {{0.5f, 0.5f}, rim[i - 1], rim[i]});
      return;
    }
  }
}

}  // namespace

SDL_Texture* MakeHoleMask(SDL_Renderer* r) {
  // White, opaque outside a circle filling the square, clear inside, with a
  // soft edge of two pixels.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, kHoleMaskSize, kHoleMaskSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  float c = kHoleMaskSize / 2.0f, radius = c - 2;
  for (int y = 0; y < kHoleMaskSize; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < kHoleMaskSize; ++x) {
      float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
      float a = std::clamp((d - radius) / 2.0f, 0.0f, 1.0f);
      row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
      row[x * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

const CachedTexture* SdlRenderer::TextureOf(const DrawCommand& d) {
  float drawnW = Distance(d.corners[0], d.corners[3]),
        drawnH = Distance(d.corners[0], d.corners[1]);
  std::string error;
  const auto& calls = frames_.Current().Commands();
  const std::size_t i = static_cast<std::size_t>(&d - calls.data());
  const bool settled = i >= settled_.size() || settled_[i];
  const CachedTexture* tex = textures_->Get(*d.sprite, drawnW, drawnH, d.grey, settled, &error);
  if (!tex && !error.empty()) ErrorOnce("sprite:" + d.sprite->File().string(), error);
  return tex;
}

bool SdlRenderer::Opaque(const DrawCommand& d) {
  if (d.kind != DrawCommand::Kind::Sprite || ByteOf(d.tint.a) != 255 ||
      d.fill == FillMethod::Radial360 || !AxisAligned(d.corners))
    return false;
  if (!d.sprite) return true;
  const CachedTexture* tex = TextureOf(d);
  return tex && tex->opaque;
}

void SdlRenderer::DrawQuad(const DrawCommand& d) {
  const float amount = d.amount;
  float drawnW = Distance(d.corners[0], d.corners[3]),
        drawnH = Distance(d.corners[0], d.corners[1]);
  if (drawnW < 0.01f || drawnH < 0.01f) return;  // nothing to see, nothing to rasterise
  const CachedTexture* tex = nullptr;
  if (d.sprite && !(tex = TextureOf(d))) return;
  SDL_Color color{ByteOf(d.tint.r), ByteOf(d.tint.g), ByteOf(d.tint.b), ByteOf(d.tint.a)};
  float areaH = static_cast<float>(area_.h);
  ++drawCalls_;

  if (AxisAligned(d.corners) && d.fill != FillMethod::Radial360) {
    // An upright rectangle: a plain (filtered) copy.
    SDL_FRect dst{d.corners[0].x, areaH - d.corners[1].y, drawnW, drawnH};
    SDL_Rect src{0, 0, tex ? tex->w : 0, tex ? tex->h : 0};
    // A raster of the size drawn is copied pixel for pixel, on whole pixels.
    const bool unscaled = tex && sdl::CopiedUnscaled(tex->w, tex->h, drawnW, drawnH);
    if (unscaled) {
      dst = {std::round(dst.x), std::round(dst.y), static_cast<float>(tex->w),
             static_cast<float>(tex->h)};
    }
    if (d.fill == FillMethod::Horizontal) {
      dst.w *= amount;
      src.w = std::max(1, static_cast<int>(std::lround(src.w * amount)));
      if (unscaled) dst.w = static_cast<float>(src.w);
    } else if (d.fill == FillMethod::Vertical) {
      int shown = std::max(1, static_cast<int>(std::lround(src.h * amount)));
      if (unscaled) {
        dst.y += dst.h - static_cast<float>(shown);
        dst.h = static_cast<float>(shown);
      } else {
        dst.y += dst.h * (1 - amount);
        dst.h *= amount;
      }
      src.y = src.h - shown;
      src.h = shown;
    }
    // What is opaque through and through covers what is under it: blending
    // it gives the same pixels at many times the cost.
    const bool opaque = color.a == 255 && (!tex || tex->opaque);
    const SDL_BlendMode blend = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (!tex) {
      SDL_SetRenderDrawBlendMode(renderer_, blend);
      SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
      SDL_RenderFillRectF(renderer_, &dst);
      return;
    }
    SDL_SetTextureBlendMode(tex->texture, blend);
    SDL_SetTextureColorMod(tex->texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex->texture, color.a);
    SDL_RenderCopyF(renderer_, tex->texture, &src, &dst);
    return;
  }
  if (tex) SDL_SetTextureBlendMode(tex->texture, SDL_BLENDMODE_BLEND);

  std::vector<Uv> uv;
  FillTriangles(d.fill, amount, uv);
  std::vector<SDL_Vertex> verts;
  verts.reserve(uv.size());
  for (auto& t : uv) {
    Vec2 p = QuadPoint(d.corners, t.u, t.v);
    verts.push_back({{p.x, areaH - p.y}, color, {t.u, 1 - t.v}});
  }
  SDL_RenderGeometry(renderer_, tex ? tex->texture : nullptr, verts.data(),
                     static_cast<int>(verts.size()), nullptr, 0);
}

void SdlRenderer::DrawHole(const DrawCommand& d) {
  if (!holeMaskMade_) {
    holeMaskMade_ = true;  // tried once: without it, holes are drawn without their circle
    circle_ = MakeHoleMask(renderer_);
  }
  float cx = d.look.centre[0], cy = d.look.centre[1], r = circle_ ? d.look.radius : 0;
  float w = Distance(d.corners[0], d.corners[3]), h = Distance(d.corners[0], d.corners[1]);
  if (w <= 0 || h <= 0) return;
  float ru = r, rv = r * w / h;  // round on screen
  SDL_Color color{ByteOf(d.tint.r), ByteOf(d.tint.g), ByteOf(d.tint.b), ByteOf(d.tint.a)};
  float areaH = static_cast<float>(area_.h);
  // Everything is one textured mesh: the flat parts sample the circle mask's
  // opaque corner, the circle's box samples the mask itself.
  const float solid = 1.0f / kHoleMaskSize;
  std::vector<SDL_Vertex> verts;
  auto piece = [&](float u0, float v0, float u1, float v1, bool mask) {
    float a0 = std::max(u0, 0.0f), b0 = std::max(v0, 0.0f), a1 = std::min(u1, 1.0f),
          b1 = std::min(v1, 1.0f);
    if (a1 <= a0 || b1 <= b0) return;
    auto vertex = [&](float u, float v) {
      Vec2 p = QuadPoint(d.corners, u, v);
      SDL_FPoint tc{solid, solid};
      if (mask) tc = {(u - u0) / (u1 - u0), 1 - (v - v0) / (v1 - v0)};
      verts.push_back({{p.x, areaH - p.y}, color, tc});
    };
    for (auto [u, v] : std::array<std::pair<float, float>, 6>{
             {{a0, b0}, {a0, b1}, {a1, b1}, {a0, b0}, {a1, b1}, {a1, b0}}})
      vertex(u, v);
  };
  if (r <= 0) {
    piece(0, 0, 1, 1, false);
  } else {
    float u0 = cx - ru, u1 = cx + ru, v0 = cy - rv, v1 = cy + rv;
    piece(0, 0, 1, v0, false);
    piece(0, v1, 1, 1, false);
    piece(0, std::max(v0, 0.0f), u0, std::min(v1, 1.0f), false);
    piece(u1, std::max(v0, 0.0f), 1, std::min(v1, 1.0f), false);
    piece(u0, v0, u1, v1, true);
  }
  if (verts.empty()) return;
  ++drawCalls_;
  SDL_RenderGeometry(renderer_, circle_, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
}

}  // namespace engine
