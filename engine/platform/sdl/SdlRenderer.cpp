
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <system_error>

#include "SdlInternal.hpp"
#include "engine/Log.hpp"

namespace engine {

// ---------------------------------------------------------------- renderer

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, int windowW, int windowH, SdlTextConfig text,
                         std::size_t textureCacheBytes)
    : renderer_(renderer),
      textures_(std::make_unique<Textures>(renderer, textureCacheBytes)),
      text_(std::make_unique<Text>(*this, std::move(text))),
      facts_(std::make_unique<Facts>(*this)) {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  softwareClips_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  WindowResized(windowW, windowH);
}

SdlRenderer::~SdlRenderer() {
  text_.reset();
  textures_.reset();
  if (circle_) SDL_DestroyTexture(circle_);
  if (layer_) SDL_DestroyTexture(layer_);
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
  if (layer_) SDL_DestroyTexture(layer_);
  layer_ = nullptr;
  layerValid_ = false;
  layerList_ = DrawList();
  layerCalls_.clear();
  stillFor_.clear();
  for (auto*& t : targets_) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
  }
  presented_ = -1;
  pending_ = false;
  frames_.Reset(1);  // the next frame is drawn whole
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  if (!(info.flags & SDL_RENDERER_TARGETTEXTURE)) return;  // drawn straight to the window
  // A device may still be reading the frame shown when the next one is drawn, so
  // frames go into two targets in turn. SDL's software renderer has copied the
  // frame into the window by then: one target is enough, and a frame's worth of
  // memory less.
  const int count = softwareClips_ ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    SDL_Texture*& t = targets_[i];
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
  frames_.Reset(count);
}

void SdlRenderer::DeviceReset() {
  textures_->Clear();
  text_->Clear();
  if (circle_) SDL_DestroyTexture(circle_);
  circle_ = nullptr;
  holeMaskMade_ = false;  // made again when a hole is next drawn
  MakeTargets();
}

void SdlRenderer::SetRasterCache(std::shared_ptr<RasterCache> rasters) {
  textures_->SetRasterCache(std::move(rasters));
}

void SdlRenderer::UseStorage(std::shared_ptr<Storage> storage) {
  text_->UseStorage(std::move(storage));
}

bool SdlRenderer::FontReady() const {
  return text_->Ready();
}

SdlRenderer::CacheStats SdlRenderer::Stats() const {
  return {textures_->Count(), textures_->Bytes(), text_->Lines(),         text_->LineBytes(),
          text_->Fonts(),     text_->SizesSet(),  textures_->Rasterised()};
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
  frames_.Recording().Begin(clear, area_.w, area_.h);
}

void SdlRenderer::Report(const DrawList::Problem& problem) {
  if (!problem.key.empty()) ErrorOnce(problem.key, "renderer: " + problem.message);
}

struct SdlRenderer::Facts final : DrawFacts {
  explicit Facts(SdlRenderer& r) : owner(r) {}
  bool TextExtent(const TextDraw& draw, Rect* out) override {
    return owner.text_->Extent(draw, out);
  }
  // SDL's software renderer samples a scaled or turned picture differently when
  // a clip cuts through it. Text lines and pictures of the size drawn are
  // copied as they are and plain upright quads filled, so those may be cut
  // anywhere.
  bool ExactWhenCut(const DrawCommand& c) override {
    if (!owner.softwareClips_) return true;  // clipping leaves the sampling alone
    if (c.kind == DrawCommand::Kind::Text) return true;
    if (c.kind != DrawCommand::Kind::Sprite || !AxisAligned(c.corners) ||
        c.fill == FillMethod::Radial360)
      return false;
    if (!c.sprite) return true;
    // A picture copied at its raster's own size is copied pixel for pixel.
    const CachedTexture* tex = owner.TextureOf(c);
    return tex && sdl::CopiedUnscaled(tex->w, tex->h, (c.corners[3] - c.corners[0]).Length(),
                                      (c.corners[1] - c.corners[0]).Length());
  }
  bool Opaque(const DrawCommand& c) override { return owner.Opaque(c); }
  SdlRenderer& owner;
};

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
  textures_->NextFrame();
  // Before planning the frame, which makes the pictures it asks about.
  entering_ = textures_->EnterScreen(frames_.Recording());
  if (entering_) {
    ++screensEntered_;
    // The still layer holds the screen left behind: it is made again once
    // the new screen's calls stand still.
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    layerValid_ = false;
    layerList_ = DrawList();
    layerCalls_.clear();
  }
  if (NoteSizes(frames_.Recording())) forceDraw_ = true;
  const RedrawPlan& plan = frames_.Finish(forceDraw_, *facts_);
  if (plan.kind == RedrawPlan::Kind::Skip) return;
  const bool whole = plan.kind == RedrawPlan::Kind::Whole;
  const double t0 = ThreadCpuMs();
  Rasterise(frames_.Current(), whole ? nullptr : &plan.part, plan.hidden);
  drawingCpuMs_ += ThreadCpuMs() - t0;
  if (!whole) {
    ++framesInPart_;
    stillFor_.clear();  // counted between frames drawn whole
  }
  lastDrawCalls_ = drawCalls_;
  ++framesRasterised_;
  pending_ = true;
  forceDraw_ = false;
  // Without an off-window target the window's pixels are gone after each
  // present: every frame is drawn whole.
  frames_.Drawn(targets_[frames_.Target()] != nullptr);
}

// Draws into `target` from here on: the whole of it, unblended, with `clear` as the
// colour a clear fills it with.
void SdlRenderer::BeginTarget(SDL_Texture* target, Color clear) {
  SDL_SetRenderTarget(renderer_, target);
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, ByteOf(clear.r), ByteOf(clear.g), ByteOf(clear.b),
                         ByteOf(clear.a));
}

void SdlRenderer::Rasterise(const DrawList& frame, const PixelBox* part,
                            const std::vector<bool>& hidden) {
  drawCalls_ = 0;
  skip_ = hidden;
  const std::size_t layers = layersMade_;
  const bool fromLayer = !part && UseLayer(frame, *facts_, skip_);
  // Every call of this frame asks for its picture now (a layer made anew draws
  // its calls too): pictures of screens left behind can go.
  const bool everyCall = !part && (!fromLayer || layersMade_ > layers);
  BeginTarget(targets_[frames_.Target()], frame.Clear());
  if (fromLayer) {
    // The layer fills the game area: only the bars around it are cleared.
    const SDL_Rect bars[4] = {{0, 0, windowW_, area_.y},
                              {0, area_.y + area_.h, windowW_, windowH_ - area_.y - area_.h},
                              {0, area_.y, area_.x, area_.h},
                              {area_.x + area_.w, area_.y, windowW_ - area_.x - area_.w, area_.h}};
    for (const SDL_Rect& bar : bars)
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    ApplyFrameState();
    SDL_Rect to{0, 0, area_.w, area_.h};
    SDL_RenderCopy(renderer_, layer_, nullptr, &to);
    ++framesFromLayer_;
  } else if (!part) {
    SDL_RenderClear(renderer_);
    ApplyFrameState();
  } else {
    // The bars around the game area hold the background, which is unchanged.
    ApplyFrameState();
    SDL_Rect r{part->x0, part->y0, part->x1 - part->x0, part->y1 - part->y0};
    SDL_RenderSetClipRect(renderer_, &r);
    SDL_RenderFillRect(renderer_, &r);
  }
  DrawCalls(frame, 0, frame.Commands().size(), part, &skip_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (everyCall) {
    textures_->DropUnused(keepUnusedSeconds_);
    // Text lines go the same way; those of a screen left behind at once.
    text_->DropUnused(entering_ ? 0 : keepUnusedSeconds_);
  }
}

bool SdlRenderer::NoteSizes(const DrawList& frame) {
  const auto& calls = frame.Commands();
  settled_.assign(calls.size(), true);
  decltype(sizes_) now;
  decltype(resizing_) resizing;
  std::map<std::pair<const Sprite*, std::size_t>, std::size_t> seen;  // the n-th use of a picture
  bool stopped = false;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const DrawCommand& c = calls[i];
    if (c.kind != DrawCommand::Kind::Sprite || !c.sprite) continue;
    const auto key = std::make_tuple(c.sprite, c.spriteName, seen[{c.sprite, c.spriteName}]++);
    const std::pair<float, float> size{(c.corners[3] - c.corners[0]).Length(),
                                       (c.corners[1] - c.corners[0]).Length()};
    if (auto it = sizes_.find(key); it != sizes_.end()) {
      settled_[i] = std::fabs(it->second.first - size.first) < 0.01f &&
                    std::fabs(it->second.second - size.second) < 0.01f;
      if (!settled_[i]) resizing.insert(key);
      // Drawn from a stepped raster while it was resized: once still, its
      // raster changes, which a frame drawn in part would show as a seam.
      stopped = stopped || (settled_[i] && resizing_.count(key));
    }
    now.emplace(key, size);
  }
  sizes_ = std::move(now);
  resizing_ = std::move(resizing);
  return stopped;
}

void SdlRenderer::DrawCalls(const DrawList& frame, std::size_t first, std::size_t end,
                            const PixelBox* part, const std::vector<bool>* hidden) {
  const auto& commands = frame.Commands();
  for (std::size_t i = first; i < end; ++i) {
    const DrawCommand& c = commands[i];
    if (hidden && i < hidden->size() && (*hidden)[i]) continue;
    PixelBox clip{0, 0, area_.w, area_.h, !c.clipped};
    if (c.clipped) clip = {c.clip[0], c.clip[1], c.clip[0] + c.clip[2], c.clip[1] + c.clip[3]};
    if (part) {
      PixelBox b;
      if (BoundsOf(c, frame, *facts_, &b) && b.Apart(*part))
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
      case DrawCommand::Kind::Sprite:
        DrawQuad(c);
        break;
      case DrawCommand::Kind::Hole:
        DrawHole(c);
        break;
      case DrawCommand::Kind::Text:
        text_->Draw(frame.TextOf(c));
        break;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::Present() {
  if (!pending_ && !repaint_) return;  // the window shows this frame already
  // SDL queues draw calls and carries them out here, at the latest.
  const double t0 = ThreadCpuMs();
  int shown = pending_ ? frames_.Target() : presented_;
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
    presented_ = frames_.Target();
    frames_.Shown();
  }
  pending_ = repaint_ = false;
  text_->Shown(framesFinished_);
}

void SdlRenderer::DrawSprite(const SpriteDraw& d) {
  if (!inFrame_) return;
  DrawList::Problem problem;
  frames_.Recording().AddSprite(d, &problem);
  Report(problem);
}

void SdlRenderer::Prepare(const SpriteDraw& d) {
  if (!d.sprite) return;
  const float w = (d.corners[3] - d.corners[0]).Length(),
              h = (d.corners[1] - d.corners[0]).Length();
  if (w < 0.01f || h < 0.01f) return;
  const bool grey = LookOf(d.material).effect == MaterialEffect::Grey;
  textures_->Prepare(*d.sprite, w, h, grey, kPreparedSeconds);
}

void SdlRenderer::DrawText(const TextDraw& draw) {
  if (!inFrame_) return;
  DrawList::Problem problem;
  frames_.Recording().AddText(draw, &problem);
  Report(problem);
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
  // Only a regular file or a new name is replaced: a device, a pipe, a folder or a
  // link stays what it is.
  std::error_code status;
  auto type = fs::symlink_status(file, status).type();
  if (!status && type != fs::file_type::not_found && type != fs::file_type::regular) {
    SDL_FreeSurface(shot);
    log::Error("screenshot " + file.string() + ": refused: it is not a regular file");
    return false;
  }
  // Written whole to a neighbour first, so no half-written picture is left.
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  fs::path temp = dir / ("." + file.filename().string() + "." + std::to_string(getpid()) + ".tmp");
  std::string why;
  const sdl::LibraryFunctions* img = sdl::Load(sdl::Library::Image, &why);
  int saved = img ? img->IMG_SavePNG(shot, temp.string().c_str()) : -1;
  if (img && saved != 0) why = SDL_GetError();
  SDL_FreeSurface(shot);
  std::error_code ec;
  if (saved != 0) {
    log::Error("screenshot " + file.string() + ": cannot write: " + why);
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
