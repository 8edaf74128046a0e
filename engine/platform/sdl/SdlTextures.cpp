// Rasters of sprites for the desktop renderer.
#include <SDL_image.h>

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

}  // namespace engine
