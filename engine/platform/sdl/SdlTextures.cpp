// Rasters of sprites for the desktop renderer.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "SdlInternal.hpp"

namespace engine {

namespace {

// The picture library; when it cannot be had, SDL's error says why.
const sdl::LibraryFunctions* ImagesOrError() {
  std::string why;
  const sdl::LibraryFunctions* img = sdl::Load(sdl::Library::Image, &why);
  if (!img) SDL_SetError("%s", why.c_str());
  return img;
}

// Replaces every pixel by its luminance, keeping alpha (RGBA32 bytes, rows
// `pitch` bytes apart).
void Desaturate(std::uint8_t* pixels, int w, int h, int pitch) {
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < w; ++x, p += 4) {
      int l = (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000;
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(l);
    }
  }
}

void Desaturate(SDL_Surface* s) {
  SDL_LockSurface(s);
  Desaturate(static_cast<std::uint8_t*>(s->pixels), s->w, s->h, s->pitch);
  SDL_UnlockSurface(s);
}

// Whether every pixel is fully opaque (RGBA32 bytes).
bool AllOpaque(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    const auto* p =
        static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (p[x * 4 + 3] != 255) return false;
  }
  return true;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

}  // namespace

// Raster cache entries up to this size keep their buffer for the next one.
constexpr std::size_t kScratchKept = 256u << 10;

void DestroyCached(CachedTexture& t) {
  if (t.texture) SDL_DestroyTexture(t.texture);
  t.texture = nullptr;
}

SdlRenderer::Textures::Textures(SDL_Renderer* renderer, std::size_t maxBytes)
    : renderer_(renderer), cache_(maxBytes, 4096) {
  SDL_RendererInfo info{};
  ownPixels_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
               (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::Textures::~Textures() {
  Clear();
}

void SdlRenderer::Textures::Clear() {
  cache_.Clear(DestroyCached);
}

std::uint32_t SdlRenderer::Textures::RasteriserVersion() {
  // Ours (raise it when rasters come out differently), with the libraries'
  // build and the loader's state, told without loading SDL_image.
  // 2: pictures drawn at another aspect than their own are rasterised stretched.
  constexpr int kOwn = 2;
  if (version_ == 0) {
    const std::uint64_t h =
        ContentHash("raster " + std::to_string(kOwn) + "; " + sdl::LibraryBuild());
    version_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(h ^ (h >> 32)));
  }
  return version_;
}

bool SdlRenderer::Textures::FromCache(const RasterKey& key, bool grey, CachedTexture* kept) {
  // The software renderer's texture is a block of pixels in memory: the entry is read
  // straight into it. Other renderers' textures are filled from the scratch buffer.
  SDL_Texture* texture = nullptr;
  std::uint8_t* pixels = nullptr;
  auto place = [&](int w, int h) -> std::uint8_t* {
    if (ownPixels_) {
      texture =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
      void* locked = nullptr;
      int pitch = 0;
      if (texture && SDL_LockTexture(texture, nullptr, &locked, &pitch) == 0) {
        if (pitch == w * 4) return pixels = static_cast<std::uint8_t*>(locked);
        SDL_UnlockTexture(texture);
      }
      if (texture) SDL_DestroyTexture(texture);
      texture = nullptr;
    }
    scratch_.resize(static_cast<std::size_t>(w) * h * 4);
    return pixels = reinterpret_cast<std::uint8_t*>(scratch_.data());
  };
  RasterFacts facts;
  const bool loaded = rasters_->LoadInto(key, place, &facts);
  if (loaded && grey) Desaturate(pixels, facts.w, facts.h, facts.w * 4);
  if (texture) {
    SDL_UnlockTexture(texture);
  } else if (loaded) {
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                facts.w, facts.h);
    if (texture && SDL_UpdateTexture(texture, nullptr, pixels, facts.w * 4) != 0) {
      SDL_DestroyTexture(texture);
      texture = nullptr;
    }
  }
  // A screen's first frame reads many entries: a large one is not held beside the
  // pictures made after it.
  if (scratch_.capacity() > kScratchKept) std::string().swap(scratch_);
  if (!loaded || !texture) {
    if (texture) SDL_DestroyTexture(texture);
    return false;  // made from a fresh raster instead
  }
  kept->texture = texture;
  kept->w = facts.w;
  kept->h = facts.h;
  kept->opaque = facts.opaque;
  return true;
}

SDL_Surface* SdlRenderer::Textures::Rasterise(const std::string& file, std::uint64_t content,
                                              sdl::RasterSize size, bool grey,
                                              CachedTexture* kept) {
  const int w = size.w, h = size.h;
  const bool stretch = size.stretched;
  // A picture whose content is known is looked up without reading its file.
  std::optional<std::string> bytes;
  auto read = [&] {
    bytes = ReadWhole(file);
    if (!bytes) SDL_SetError("cannot be read");
    return bytes.has_value();
  };
  if (content == 0 || !rasters_) {
    if (!read()) return nullptr;
    content = ContentHash(*bytes);
  }
  if (rasters_ && FromCache({content, w, h, RasteriserVersion()}, grey, kept)) return nullptr;
  if (!bytes && !read()) return nullptr;
  // Kept under what is rasterised now, should the file have changed since it was read.
  const RasterKey key{ContentHash(*bytes), w, h, RasteriserVersion()};
  // Stretched in the rasteriser, so that the raster is copied unscaled.
  std::optional<std::string> stretched;
  if (stretch) stretched = sdl::StretchedSvg(*bytes, w, h);
  const std::string& svg = stretched ? *stretched : *bytes;
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (!rw) return nullptr;
  const sdl::LibraryFunctions* img = ImagesOrError();
  ++rasterised_;
  SDL_Surface* loaded = img ? img->IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
  SDL_RWclose(rw);
  if (!loaded || !rasters_) return loaded;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return nullptr;
  Raster raster;
  raster.w = rgba->w;
  raster.h = rgba->h;
  raster.rgba.resize(static_cast<std::size_t>(raster.w) * raster.h * 4);
  for (int y = 0; y < raster.h; ++y)
    std::memcpy(raster.rgba.data() + static_cast<std::size_t>(y) * raster.w * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<std::size_t>(raster.w) * 4);
  rasters_->Store(key, raster);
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
  const double now = sdl::SteadySeconds();
  cache_.DropIf([&](const CachedTexture& t) { return !drawnHere(t.file) && now >= t.keepUntil; },
                DestroyCached);
  return true;
}

void SdlRenderer::Textures::DropUnused(double keepSeconds) {
  const double now = sdl::SteadySeconds();
  cache_.DropIf(
      [&](const CachedTexture& t) {
        return t.usedFrame != frame_ && now - t.usedAt > keepSeconds && now >= t.keepUntil;
      },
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
  std::string key = file + '|' + std::to_string(size.w) + 'x' + std::to_string(size.h) +
                    (size.stretched ? "|stretched" : "") + (grey ? "|grey" : "");
  const double now = sdl::SteadySeconds();
  if (auto* hit = cache_.Find(key)) {
    hit->usedFrame = frame_;
    hit->usedAt = now;
    return hit;
  }

  const std::size_t fileHash = std::hash<std::string>{}(file);
  // A picture being resized is drawn scaled from a raster of it already held rather
  // than rasterised anew at each step; once still, it gets a raster of its own size.
  if (!settled && sprite.IsVector()) {
    CachedTexture* held = nullptr;
    cache_.ForEach([&](CachedTexture& c) {
      if (c.file == fileHash && c.grey == grey && (!held || c.w * c.h > held->w * held->h))
        held = &c;
    });
    if (held) {
      held->usedFrame = frame_;
      held->usedAt = now;
      return held;
    }
  }
  CachedTexture t;
  t.usedFrame = frame_;
  t.usedAt = now;
  t.file = fileHash;
  t.grey = grey;
  SDL_Surface* loaded = nullptr;
  if (sprite.IsVector()) {
    loaded = Rasterise(file, sprite.Content(), size, grey, &t);
  } else {
    const sdl::LibraryFunctions* img = ImagesOrError();
    loaded = img ? img->IMG_Load(file.c_str()) : nullptr;
  }
  auto keep = [&]() -> const CachedTexture* {
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    std::size_t bytes = static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 4;
    return &cache_.Add(key, t, bytes, DestroyCached);
  };
  if (t.texture) return keep();  // from the raster cache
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
  t.opaque = AllOpaque(rgba);
  t.texture = SDL_CreateTextureFromSurface(renderer_, rgba);
  t.w = rgba->w;
  t.h = rgba->h;
  SDL_FreeSurface(rgba);
  if (!t.texture) {
    *error = "sprite " + sprite.Path() + " (" + file + "): no texture: " + SDL_GetError();
    return nullptr;
  }
  return keep();
}

void SdlRenderer::Textures::Prepare(const Sprite& sprite, float drawnW, float drawnH, bool grey,
                                    double keepSeconds) {
  std::string error;
  // Asking for it here is not a frame's use of it.
  const std::uint64_t frame = frame_;
  frame_ = ~std::uint64_t{0};
  const CachedTexture* made = Get(sprite, drawnW, drawnH, grey, true, &error);
  frame_ = frame;
  if (!made) return;  // told when it is drawn
  auto* kept = const_cast<CachedTexture*>(made);
  kept->keepUntil = std::max(kept->keepUntil, sdl::SteadySeconds() + keepSeconds);
}

}  // namespace engine
