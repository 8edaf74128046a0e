#include <SDL_image.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "SdlInternal.hpp"
#include "engine/Log.hpp"

namespace engine {

namespace {

constexpr int kCircleSize = 128;

bool Finite(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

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

// Corners forming an upright, unmirrored rectangle.
bool AxisAligned(const Vec2 (&c)[4]) {
  constexpr float e = 1e-3f;
  return std::fabs(c[0].x - c[1].x) < e && std::fabs(c[2].x - c[3].x) < e &&
         std::fabs(c[0].y - c[3].y) < e && std::fabs(c[1].y - c[2].y) < e && c[3].x > c[0].x &&
         c[1].y > c[0].y;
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

SDL_Texture* MakeCircle(SDL_Renderer* r) {
  // White, opaque outside a circle filling the square, clear inside, with a
  // soft edge of two pixels.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, kCircleSize, kCircleSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  float c = kCircleSize / 2.0f, radius = c - 2;
  for (int y = 0; y < kCircleSize; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < kCircleSize; ++x) {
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

}  // namespace

void DestroyCached(CachedTexture& t) {
  if (t.texture) SDL_DestroyTexture(t.texture);
  t.texture = nullptr;
}

// ---------------------------------------------------------------- textures

SdlRenderer::Textures::Textures(SDL_Renderer* renderer, std::size_t maxBytes)
    : renderer_(renderer), cache_(maxBytes, 4096) {}

SdlRenderer::Textures::~Textures() {
  Clear();
}

void SdlRenderer::Textures::Clear() {
  cache_.Clear(DestroyCached);
}

namespace {

// Replaces every pixel by its luminance, keeping alpha.
void Desaturate(SDL_Surface* s) {
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x, p += 4) {
      int l = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(l);
    }
  }
  SDL_UnlockSurface(s);
}

}  // namespace

const CachedTexture* SdlRenderer::Textures::Get(const Sprite& sprite, float drawnW, float drawnH,
                                                bool grey, std::string* error) {
  std::string file = sprite.File().string();
  if (file.empty()) {
    *error = "sprite " + sprite.Path() + " has no file to draw from";
    return nullptr;
  }
  if (auto f = failed_.find(file); f != failed_.end()) return nullptr;  // told once already
  sdl::RasterSize size{0, 0};
  if (sprite.IsVector())
    size = sdl::VectorRasterSize(sprite.Width(), sprite.Height(), drawnW, drawnH);
  std::string key =
      file + '|' + std::to_string(size.w) + 'x' + std::to_string(size.h) + (grey ? "|grey" : "");
  if (auto* hit = cache_.Find(key)) return hit;

  SDL_Surface* loaded = nullptr;
  if (sprite.IsVector()) {
    if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
      loaded = IMG_LoadSizedSVG_RW(rw, size.w, size.h);
      SDL_RWclose(rw);
    }
  } else {
    loaded = IMG_Load(file.c_str());
  }
  if (!loaded || loaded->w <= 0 || loaded->h <= 0) {
    std::string why = SDL_GetError();
    if (why.empty()) why = "not a picture";
    if (loaded) SDL_FreeSurface(loaded);
    failed_[file] = why;
    *error = "sprite " + sprite.Path() + " (" + file + "): cannot be drawn: " + why;
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    *error = "sprite " + sprite.Path() + " (" + file + "): " + SDL_GetError();
    return nullptr;
  }
  if (grey) Desaturate(rgba);
  CachedTexture t;
  t.texture = SDL_CreateTextureFromSurface(renderer_, rgba);
  t.w = rgba->w;
  t.h = rgba->h;
  SDL_FreeSurface(rgba);
  if (!t.texture) {
    *error = "sprite " + sprite.Path() + " (" + file + "): no texture: " + SDL_GetError();
    return nullptr;
  }
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
  std::size_t bytes = static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 4;
  return &cache_.Add(key, t, bytes, DestroyCached);
}

// ---------------------------------------------------------------- renderer

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, int windowW, int windowH, SdlTextConfig text,
                         std::size_t textureCacheBytes)
    : renderer_(renderer),
      textures_(std::make_unique<Textures>(renderer, textureCacheBytes)),
      text_(std::make_unique<Text>(*this, std::move(text))) {
  WindowResized(windowW, windowH);
  circle_ = MakeCircle(renderer_);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  softwareClips_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::~SdlRenderer() {
  text_.reset();
  textures_.reset();
  if (circle_) SDL_DestroyTexture(circle_);
  for (auto*& t : targets_)
    if (t) SDL_DestroyTexture(t);
}

Vec2 SdlRenderer::OutputSize() const {
  return {static_cast<float>(area_.w), static_cast<float>(area_.h)};
}

void SdlRenderer::WindowResized(int windowW, int windowH) {
  windowW_ = std::max(windowW, 1);
  windowH_ = std::max(windowH, 1);
  area_ = sdl::GameArea(windowW_, windowH_);
  MakeTargets();
}

void SdlRenderer::MakeTargets() {
  for (auto*& t : targets_) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
  }
  presented_ = -1;
  back_ = 0;
  haveLast_ = pending_ = false;  // the next frame is drawn whole
  for (Box& b : stale_) b = Box{0, 0, 0, 0, true};
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  if (!(info.flags & SDL_RENDERER_TARGETTEXTURE)) return;  // drawn straight to the window
  for (auto*& t : targets_) {
    t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, windowW_,
                          windowH_);
    if (!t) {
      ErrorOnce("target", std::string("renderer: no off-window frame (") + SDL_GetError() +
                              "); screenshots read the window");
      for (auto*& u : targets_) {
        if (u) SDL_DestroyTexture(u);
        u = nullptr;
      }
      return;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  }
}

void SdlRenderer::DeviceReset() {
  textures_->Clear();
  text_->Clear();
  if (circle_) SDL_DestroyTexture(circle_);
  circle_ = MakeCircle(renderer_);
  MakeTargets();
}

bool SdlRenderer::FontReady() const {
  return text_->Ready();
}

SdlRenderer::CacheStats SdlRenderer::Stats() const {
  return {textures_->Count(), textures_->Bytes(), text_->Lines(), text_->LineBytes(),
          text_->Fonts()};
}

void SdlRenderer::ErrorOnce(const std::string& key, const std::string& message) {
  if (reported_.insert(key).second) log::Error(message);
}

std::uint8_t SdlRenderer::ByteOf(float v) const {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

void SdlRenderer::ApplyFrameState() {
  SDL_Rect vp{area_.x, area_.y, area_.w, area_.h};
  SDL_RenderSetViewport(renderer_, &vp);
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::BeginFrame(Color clear) {
  inFrame_ = true;
  FrameList& f = frames_[recording_];
  f.clear = clear;
  f.commands.clear();
  f.textCount = 0;
}

namespace {

// Equal, or both not numbers: a frame with such a value still matches itself.
bool SameFloat(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}
bool SameColor(const Color& a, const Color& b) {
  return SameFloat(a.r, b.r) && SameFloat(a.g, b.g) && SameFloat(a.b, b.b) && SameFloat(a.a, b.a);
}
bool SameRect(const Rect& a, const Rect& b) {
  return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.w, b.w) && SameFloat(a.h, b.h);
}
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return SameFloat(a.size, b.size) && SameColor(a.color, b.color) && a.h == b.h && a.v == b.v &&
         a.wrap == b.wrap && a.bold == b.bold && SameFloat(a.letterSpacing, b.letterSpacing) &&
         SameFloat(a.lineSpacing, b.lineSpacing) && SameColor(a.outline, b.outline) &&
         SameFloat(a.outlineWidth, b.outlineWidth);
}

}  // namespace

bool SdlRenderer::Same(const Command& a, const FrameList& fa, const Command& b,
                       const FrameList& fb) {
  if (a.kind != b.kind || a.clipped != b.clipped) return false;
  if (a.clipped && !std::equal(std::begin(a.clip), std::end(a.clip), std::begin(b.clip)))
    return false;
  if (a.kind == Command::Kind::Text) {
    const TextDraw& x = fa.texts[a.text];
    const TextDraw& y = fb.texts[b.text];
    return x.text == y.text && SameRect(x.box, y.box) && SameStyle(x.style, y.style) &&
           std::equal(x.charOffsets.begin(), x.charOffsets.end(), y.charOffsets.begin(),
                      y.charOffsets.end(), SameFloat);
  }
  for (int i = 0; i < 4; ++i)
    if (!SameFloat(a.corners[i].x, b.corners[i].x) || !SameFloat(a.corners[i].y, b.corners[i].y))
      return false;
  if (!SameColor(a.tint, b.tint)) return false;
  if (a.kind == Command::Kind::Hole)
    return SameFloat(a.hole[0], b.hole[0]) && SameFloat(a.hole[1], b.hole[1]) &&
           SameFloat(a.hole[2], b.hole[2]);
  return a.sprite == b.sprite && a.spriteName == b.spriteName && a.look == b.look &&
         a.fill == b.fill && SameFloat(a.amount, b.amount);
}

bool SdlRenderer::Same(const FrameList& a, const FrameList& b) {
  if (!SameColor(a.clear, b.clear) || a.commands.size() != b.commands.size()) return false;
  for (std::size_t i = 0; i < a.commands.size(); ++i)
    if (!Same(a.commands[i], a, b.commands[i], b)) return false;
  return true;
}

void SdlRenderer::Box::Add(const Box& b) {
  if (whole || b.Empty()) return;
  if (b.whole || Empty()) {
    *this = b;
    return;
  }
  x0 = std::min(x0, b.x0);
  y0 = std::min(y0, b.y0);
  x1 = std::max(x1, b.x1);
  y1 = std::max(y1, b.y1);
}

bool SdlRenderer::BoundsOf(const Command& c, const FrameList& f, Box* out) {
  float x0, x1, y0, y1;  // game coordinates, y up
  if (c.kind == Command::Kind::Text) {
    Rect r;
    if (!text_->Extent(f.texts[c.text], &r)) return false;
    x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
  } else {
    x0 = x1 = c.corners[0].x;
    y0 = y1 = c.corners[0].y;
    for (const Vec2& p : c.corners) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  }
  // Filtering and rounding reach a pixel or two past the exact edges.
  constexpr float kMargin = 2;
  const float h = static_cast<float>(area_.h);
  auto pixel = [](float v, bool up) {
    v = std::clamp(v, -1e6f, 1e6f);
    return static_cast<int>(up ? std::ceil(v) : std::floor(v));
  };
  Box b{pixel(x0 - kMargin, false), pixel(h - y1 - kMargin, false), pixel(x1 + kMargin, true),
        pixel(h - y0 + kMargin, true), false};
  if (c.clipped) {
    b.x0 = std::max(b.x0, c.clip[0]);
    b.y0 = std::max(b.y0, c.clip[1]);
    b.x1 = std::min(b.x1, c.clip[0] + c.clip[2]);
    b.y1 = std::min(b.y1, c.clip[1] + c.clip[3]);
  }
  b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, area_.w), b.y1 = std::min(b.y1, area_.h);
  *out = b;
  return true;
}

SdlRenderer::Box SdlRenderer::Damage(const FrameList& now, const FrameList& last) {
  const Box whole{0, 0, 0, 0, true};
  // Calls added, removed or reordered, or another background: all of it.
  if (now.commands.size() != last.commands.size() || !SameColor(now.clear, last.clear))
    return whole;
  Box damage;
  for (std::size_t i = 0; i < now.commands.size(); ++i) {
    const Command& a = now.commands[i];
    const Command& b = last.commands[i];
    if (Same(a, now, b, last)) continue;
    Box was, is;
    if (!BoundsOf(a, now, &is) || !BoundsOf(b, last, &was)) return whole;
    damage.Add(was);
    damage.Add(is);
  }
  return damage;
}

bool SdlRenderer::ExactInPart(const FrameList& frame, const Box& part) {
  if (!softwareClips_) return true;  // clipping leaves the sampling alone
  for (const Command& c : frame.commands) {
    // Text lines are copied at their own size, plain upright quads filled.
    bool copiedAsIs = c.kind == Command::Kind::Text ||
                      (c.kind == Command::Kind::Sprite && !c.sprite && AxisAligned(c.corners) &&
                       c.fill != FillMethod::Radial360);
    if (copiedAsIs) continue;
    Box b;
    if (!BoundsOf(c, frame, &b)) return false;
    bool apart = b.x1 <= part.x0 || b.x0 >= part.x1 || b.y1 <= part.y0 || b.y0 >= part.y1;
    bool inside = b.x0 >= part.x0 && b.x1 <= part.x1 && b.y0 >= part.y0 && b.y1 <= part.y1;
    if (!apart && !inside) return false;
  }
  return true;
}

namespace {
double ThreadCpuMs() {
  timespec t{};
#ifdef __EMSCRIPTEN__
  clock_gettime(CLOCK_MONOTONIC, &t);  // a page's one thread: its time is the wall clock's
#else
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
#endif
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
}  // namespace

void SdlRenderer::EndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  ++framesFinished_;
  FrameList& frame = frames_[recording_];
  if (haveLast_ && !forceDraw_ && Same(frame, frames_[recording_ ^ 1])) return;
  const Box whole{0, 0, 0, 0, true};
  Box change = haveLast_ ? Damage(frame, frames_[recording_ ^ 1]) : whole;
  // The target drawn into may be behind by more than the last change.
  const int other = targets_[1] ? back_ ^ 1 : back_;
  Box part = forceDraw_ ? whole : stale_[back_];
  part.Add(change);
  // Past a third of the area, drawing it all costs about the same.
  const long long area = static_cast<long long>(area_.w) * area_.h;
  if (!part.whole && (static_cast<long long>(part.x1 - part.x0) * (part.y1 - part.y0) * 3 > area ||
                      !ExactInPart(frame, part)))
    part = whole;
  const double t0 = ThreadCpuMs();
  Rasterise(frame, part.whole ? nullptr : &part);
  drawingCpuMs_ += ThreadCpuMs() - t0;
  if (!part.whole) ++framesInPart_;
  stale_[back_] = Box{};
  if (other != back_) stale_[other].Add(change);
  lastDrawCalls_ = drawCalls_;
  ++framesRasterised_;
  pending_ = true;
  forceDraw_ = false;
  // Without an off-window target the window's pixels are gone after each
  // present: every frame is drawn whole.
  haveLast_ = targets_[back_] != nullptr;
  recording_ ^= 1;
}

void SdlRenderer::Rasterise(const FrameList& frame, const Box* part) {
  drawCalls_ = 0;
  SDL_SetRenderTarget(renderer_, targets_[back_]);
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  const Color& clear = frame.clear;
  SDL_SetRenderDrawColor(renderer_, ByteOf(clear.r), ByteOf(clear.g), ByteOf(clear.b),
                         ByteOf(clear.a));
  if (!part) {
    SDL_RenderClear(renderer_);
    ApplyFrameState();
  } else {
    // The bars around the game area hold the background, which is unchanged.
    ApplyFrameState();
    SDL_Rect r{part->x0, part->y0, part->x1 - part->x0, part->y1 - part->y0};
    SDL_RenderSetClipRect(renderer_, &r);
    SDL_RenderFillRect(renderer_, &r);
  }
  for (const Command& c : frame.commands) {
    Box clip{0, 0, area_.w, area_.h, !c.clipped};
    if (c.clipped) clip = {c.clip[0], c.clip[1], c.clip[0] + c.clip[2], c.clip[1] + c.clip[3]};
    if (part) {
      Box b;
      if (BoundsOf(c, frame, &b) && (b.x1 <= part->x0 || b.x0 >= part->x1 || b.y1 <= part->y0 ||
                                     b.y0 >= part->y1))
        continue;  // nowhere near what is drawn again
      if (clip.whole) clip = {0, 0, area_.w, area_.h};
      clip.x0 = std::max(clip.x0, part->x0), clip.y0 = std::max(clip.y0, part->y0);
      clip.x1 = std::min(clip.x1, part->x1), clip.y1 = std::min(clip.y1, part->y1);
      if (clip.Empty()) continue;
    }
    if (clip.whole) {
      SDL_RenderSetClipRect(renderer_, nullptr);
    } else {
      SDL_Rect r{clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0};
      SDL_RenderSetClipRect(renderer_, &r);
    }
    switch (c.kind) {
      case Command::Kind::Sprite:
        DrawQuad(c);
        break;
      case Command::Kind::Hole:
        DrawHole(c);
        break;
      case Command::Kind::Text:
        text_->Draw(frame.texts[c.text]);
        break;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::Present() {
  if (!pending_ && !repaint_) return;  // the window shows this frame already
  // SDL queues draw calls and carries them out here, at the latest.
  const double t0 = ThreadCpuMs();
  int shown = pending_ ? back_ : presented_;
  if (shown >= 0 && targets_[shown]) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, targets_[shown], nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
  drawingCpuMs_ += ThreadCpuMs() - t0;
  ++framesPresented_;
  if (pending_) {
    presented_ = back_;
    if (targets_[1]) back_ ^= 1;
  }
  pending_ = repaint_ = false;
}

bool SdlRenderer::ClipOf(const Rect* clip, Command& c) {
  c.clipped = false;
  if (!clip) return true;
  if (!std::isfinite(clip->x) || !std::isfinite(clip->y) || !std::isfinite(clip->w) ||
      !std::isfinite(clip->h)) {
    ErrorOnce("clip", "renderer: a clipping rectangle is not a number; what it clips is not drawn");
    return false;
  }
  if (clip->w <= 0 || clip->h <= 0) return false;  // clips everything away
  float top = static_cast<float>(area_.h) - (clip->y + clip->h);
  float bottom = static_cast<float>(area_.h) - clip->y;
  int x0 = static_cast<int>(std::floor(std::clamp(clip->x, -1e6f, 1e6f)));
  int x1 = static_cast<int>(std::ceil(std::clamp(clip->x + clip->w, -1e6f, 1e6f)));
  int y0 = static_cast<int>(std::floor(std::clamp(top, -1e6f, 1e6f)));
  int y1 = static_cast<int>(std::ceil(std::clamp(bottom, -1e6f, 1e6f)));
  if (x1 <= x0 || y1 <= y0) return false;
  c.clipped = true;
  c.clip[0] = x0;
  c.clip[1] = y0;
  c.clip[2] = x1 - x0;
  c.clip[3] = y1 - y0;
  return true;
}

void SdlRenderer::DrawSprite(const SpriteDraw& d) {
  if (!inFrame_) return;
  for (auto& c : d.corners)
    if (!Finite(c)) {
      ErrorOnce("corners", "renderer: a quad with corners that are not numbers is not drawn" +
                               (d.sprite ? " (sprite " + d.sprite->Path() + ")" : std::string()));
      return;
    }
  if (d.tint.a <= 0 || !std::isfinite(d.tint.a)) return;
  float amount =
      d.fill == FillMethod::None ? 1 : (std::isfinite(d.fillAmount) ? Clamp01(d.fillAmount) : 0);
  if (amount <= 0) return;
  Command c;
  if (!ClipOf(d.clip, c)) return;
  std::copy(std::begin(d.corners), std::end(d.corners), c.corners);
  c.tint = d.tint;
  const std::string* shader = d.material ? &d.material->shader : nullptr;
  if (shader && *shader == "hole") {
    // The material's values as they are now: it may change before the next frame.
    const Material& m = *d.material;
    float cx = 0.5f, cy = 0.5f, r = 0;
    if (auto it = m.vectors.find("_Center"); it != m.vectors.end() && it->second.size() >= 2) {
      cx = it->second[0];
      cy = it->second[1];
    }
    if (auto it = m.floats.find("_Silder"); it != m.floats.end()) r = it->second;
    if (!std::isfinite(cx) || !std::isfinite(cy)) cx = cy = 0.5f;
    if (!std::isfinite(r) || r < 0) r = 0;
    c.kind = Command::Kind::Hole;
    c.hole[0] = cx;
    c.hole[1] = cy;
    c.hole[2] = r;
    frames_[recording_].commands.push_back(c);
    return;
  }
  c.kind = Command::Kind::Sprite;
  c.look = shader && *shader == "grey" ? Command::Look::Grey : Command::Look::Plain;
  c.fill = d.fill;
  c.amount = amount;
  c.sprite = d.sprite;
  if (d.sprite) c.spriteName = std::hash<std::string>{}(d.sprite->Path());
  frames_[recording_].commands.push_back(c);
}

void SdlRenderer::DrawQuad(const Command& d) {
  const float amount = d.amount;
  float drawnW = Distance(d.corners[0], d.corners[3]),
        drawnH = Distance(d.corners[0], d.corners[1]);
  if (drawnW < 0.01f || drawnH < 0.01f) return;  // nothing to see, nothing to rasterise
  const CachedTexture* tex = nullptr;
  if (d.sprite) {
    std::string error;
    tex = textures_->Get(*d.sprite, drawnW, drawnH, d.look == Command::Look::Grey, &error);
    if (!tex) {
      if (!error.empty()) ErrorOnce("sprite:" + d.sprite->File().string(), error);
      return;
    }
  }
  SDL_Color color{ByteOf(d.tint.r), ByteOf(d.tint.g), ByteOf(d.tint.b), ByteOf(d.tint.a)};
  float areaH = static_cast<float>(area_.h);
  ++drawCalls_;

  if (AxisAligned(d.corners) && d.fill != FillMethod::Radial360) {
    // An upright rectangle: a plain (filtered) copy.
    SDL_FRect dst{d.corners[0].x, areaH - d.corners[1].y, drawnW, drawnH};
    SDL_Rect src{0, 0, tex ? tex->w : 0, tex ? tex->h : 0};
    if (d.fill == FillMethod::Horizontal) {
      dst.w *= amount;
      src.w = std::max(1, static_cast<int>(std::lround(src.w * amount)));
    } else if (d.fill == FillMethod::Vertical) {
      dst.y += dst.h * (1 - amount);
      dst.h *= amount;
      int shown = std::max(1, static_cast<int>(std::lround(src.h * amount)));
      src.y = src.h - shown;
      src.h = shown;
    }
    if (!tex) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
      SDL_RenderFillRectF(renderer_, &dst);
      return;
    }
    SDL_SetTextureColorMod(tex->texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex->texture, color.a);
    SDL_RenderCopyF(renderer_, tex->texture, &src, &dst);
    return;
  }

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

void SdlRenderer::DrawHole(const Command& d) {
  float cx = d.hole[0], cy = d.hole[1], r = circle_ ? d.hole[2] : 0;
  float w = Distance(d.corners[0], d.corners[3]), h = Distance(d.corners[0], d.corners[1]);
  if (w <= 0 || h <= 0) return;
  float ru = r, rv = r * w / h;  // round on screen
  SDL_Color color{ByteOf(d.tint.r), ByteOf(d.tint.g), ByteOf(d.tint.b), ByteOf(d.tint.a)};
  float areaH = static_cast<float>(area_.h);
  // Everything is one textured mesh: the flat parts sample the circle mask's
  // opaque corner, the circle's box samples the mask itself.
  const float solid = 1.0f / kCircleSize;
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

void SdlRenderer::DrawText(const TextDraw& draw) {
  if (!inFrame_ || draw.text.empty()) return;
  Command c;
  if (!ClipOf(draw.clip, c)) return;
  FrameList& f = frames_[recording_];
  if (f.textCount == f.texts.size()) f.texts.emplace_back();
  // Assigned into a slot of an earlier frame: its strings keep their storage.
  TextDraw& kept = f.texts[f.textCount];
  kept.text = draw.text;
  kept.style = draw.style;
  kept.box = draw.box;
  kept.clip = nullptr;
  kept.charOffsets = draw.charOffsets;
  c.kind = Command::Kind::Text;
  c.text = f.textCount++;
  f.commands.push_back(c);
}

Vec2 SdlRenderer::MeasureText(const std::string& text, const TextStyle& style, float maxWidth) {
  return text_->Measure(text, style, maxWidth);
}

bool SdlRenderer::SaveScreenshot(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  if (presented_ < 0) {
    log::Error("screenshot " + file.string() + ": no frame has been shown yet");
    return false;
  }
  SDL_Surface* shot =
      SDL_CreateRGBSurfaceWithFormat(0, windowW_, windowH_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!shot) {
    log::Error("screenshot " + file.string() + ": " + SDL_GetError());
    return false;
  }
  SDL_Texture* source = targets_[presented_];
  if (source) SDL_SetRenderTarget(renderer_, source);
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  int read =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch);
  std::string readError = read != 0 ? SDL_GetError() : "";
  SDL_SetRenderTarget(renderer_, nullptr);
  if (read != 0) {
    SDL_FreeSurface(shot);
    log::Error("screenshot " + file.string() + ": cannot read the frame: " + readError);
    return false;
  }
  // Written whole to a neighbour first, so no half-written picture is left.
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  fs::path temp = dir / ("." + file.filename().string() + "." + std::to_string(getpid()) + ".tmp");
  int saved = IMG_SavePNG(shot, temp.string().c_str());
  SDL_FreeSurface(shot);
  std::error_code ec;
  if (saved != 0) {
    log::Error("screenshot " + file.string() + ": cannot write: " + IMG_GetError());
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, file, ec);
  if (ec) {
    log::Error("screenshot " + file.string() + ": cannot write: " + ec.message());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace engine
