// Rasters of sprites for the desktop renderer.
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "SdlInternal.hpp"

namespace engine {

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

// Whether every pixel is fully opaque (RGBA32 bytes).
bool AllOpaque(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (p[x * 4 + 3] != 255) return false;
  }
  return true;
}

}  // namespace

void DestroyCached(CachedTexture& t) {
  if (t.texture) SDL_DestroyTexture(t.texture);
  t.texture = nullptr;
}

SdlRenderer::Textures::Textures(SDL_Renderer* renderer, std::size_t maxBytes)
    : renderer_(renderer), cache_(maxBytes, 4096) {}

SdlRenderer::Textures::~Textures() {
  Clear();
}

void SdlRenderer::Textures::Clear() {
  cache_.Clear(DestroyCached);
}

std::uint32_t SdlRenderer::Textures::RasteriserVersion() {
  // Ours (raise it when rasters come out differently) with SDL_image's.
  constexpr std::uint32_t kOwn = 1;
  const SDL_version* v = IMG_Linked_Version();
  return kOwn << 24 | static_cast<std::uint32_t>(v->major) << 16 |
         static_cast<std::uint32_t>(v->minor) << 8 | v->patch;
}

SDL_Surface* SdlRenderer::Textures::Rasterise(const std::string& file, int w, int h) {
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      SDL_SetError("cannot be read");
      return nullptr;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const RasterKey key{ContentHash(bytes), w, h, RasteriserVersion()};
  Raster kept;
  if (rasters_ && rasters_->Load(key, &kept)) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kept.w, kept.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < kept.h; ++y)
      std::memcpy(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch,
                  kept.rgba.data() + static_cast<std::size_t>(y) * kept.w * 4,
                  static_cast<std::size_t>(kept.w) * 4);
    return s;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  SDL_Surface* loaded = IMG_LoadSizedSVG_RW(rw, w, h);
  SDL_RWclose(rw);
  if (!loaded || !rasters_) return loaded;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return nullptr;
  kept.w = rgba->w;
  kept.h = rgba->h;
  kept.rgba.resize(static_cast<std::size_t>(kept.w) * kept.h * 4);
  for (int y = 0; y < kept.h; ++y)
    std::memcpy(kept.rgba.data() + static_cast<std::size_t>(y) * kept.w * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(kept.w) * 4);
  rasters_->Store(key, kept);
  return rgba;
}

bool SdlRenderer::Textures::EnterScreen(const DrawList& frame) {
  // The same pictures as the frame before (most frames): nothing new to make.
  names_.clear();
  for (const DrawCommand& c : frame.Commands())
    if (c.kind == DrawCommand::Kind::Sprite && c.sprite)
      names_.emplace_back(c.sprite, c.spriteName);
  if (names_ == lastNames_) return false;
  std::swap(names_, lastNames_);
  drawn_.clear();
  for (const auto& [sprite, name] : lastNames_)
    drawn_.push_back(std::hash<std::string>{}(sprite->File().native()));
  std::sort(drawn_.begin(), drawn_.end());
  drawn_.erase(std::unique(drawn_.begin(), drawn_.end()), drawn_.end());
  held_.clear();
  cache_.ForEach([&](const CachedTexture& t) { held_.push_back(t.file); });
  std::sort(held_.begin(), held_.end());
  auto drawnHere = [&](std::size_t file) {
    return std::binary_search(drawn_.begin(), drawn_.end(), file);
  };
  std::size_t fresh = 0, stale = 0;
  for (std::size_t file : drawn_) fresh += !std::binary_search(held_.begin(), held_.end(), file);
  for (std::size_t file : held_) stale += !drawnHere(file);
  if (stale == 0 || fresh * 2 <= drawn_.size()) return false;
  cache_.DropIf([&](const CachedTexture& t) { return !drawnHere(t.file); }, DestroyCached);
  return true;
}

void SdlRenderer::Textures::DropUnused(double keepSeconds) {
  const double now = sdl::SteadySeconds();
  cache_.DropIf(
      [&](const CachedTexture& t) { return t.usedFrame != frame_ && now - t.usedAt > keepSeconds; },
      DestroyCached);
}

const CachedTexture* SdlRenderer::Textures::Get(const Sprite& sprite, float drawnW, float drawnH,
                                                bool grey, bool settled, std::string* error) {
  std::string file = sprite.File().string();
  if (file.empty()) {
    *error = "sprite " + sprite.Path() + " has no file to draw from";
    return nullptr;
  }
  if (auto f = failed_.find(file); f != failed_.end()) return nullptr;  // told once already
  sdl::RasterSize size{0, 0};
  if (sprite.IsVector())
    size = settled ? sdl::SettledRasterSize(sprite.Width(), sprite.Height(), drawnW, drawnH)
                   : sdl::VectorRasterSize(sprite.Width(), sprite.Height(), drawnW, drawnH);
  std::string key =
      file + '|' + std::to_string(size.w) + 'x' + std::to_string(size.h) + (grey ? "|grey" : "");
  const double now = sdl::SteadySeconds();
  if (auto* hit = cache_.Find(key)) {
    hit->usedFrame = frame_;
    hit->usedAt = now;
    return hit;
  }

  SDL_Surface* loaded = nullptr;
  if (sprite.IsVector()) {
    loaded = Rasterise(file, size.w, size.h);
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
  SDL_Surface* rgba = loaded;  // rasters come as RGBA already
  if (loaded->format->format != SDL_PIXELFORMAT_RGBA32) {
    rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
  }
  if (!rgba) {
    *error = "sprite " + sprite.Path() + " (" + file + "): " + SDL_GetError();
    return nullptr;
  }
  if (grey) Desaturate(rgba);
  CachedTexture t;
  t.usedFrame = frame_;
  t.usedAt = now;
  t.file = std::hash<std::string>{}(file);
  t.opaque = AllOpaque(rgba);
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

}  // namespace engine
