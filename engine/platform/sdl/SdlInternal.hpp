// Pieces of the desktop renderer shared by its source files (SDL types inside).
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "SdlFontFile.hpp"
#include "SdlLibraries.hpp"
#include "SdlRenderer.hpp"
#include "SdlTextCache.hpp"
#include "engine/backend/RasterCache.hpp"

namespace engine {

namespace sdl {
// The steady clock in seconds: when a cached picture or line was last drawn.
inline double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace sdl

// Least recently used first out, bounded by a byte budget and an entry count.
template <class Value>
class LruCache {
 public:
  struct Slot {
    Value value;
    std::size_t bytes = 0;
    typename std::list<std::string>::iterator order;
  };
  LruCache(std::size_t maxBytes, std::size_t maxEntries)
      : maxBytes_(maxBytes), maxEntries_(maxEntries) {}

  Value* Find(const std::string& key) {
    auto it = slots_.find(key);
    if (it == slots_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second.order);
    return &it->second.value;
  }
  // Adds a value; older ones are handed to `drop` while over budget (never the new one).
  template <class Drop>
  Value& Add(const std::string& key, Value value, std::size_t bytes, Drop drop) {
    order_.push_front(key);
    auto& slot = slots_[key];
    slot = Slot{std::move(value), bytes, order_.begin()};
    bytes_ += bytes;
    while ((bytes_ > maxBytes_ || slots_.size() > maxEntries_) && order_.size() > 1) {
      auto last = slots_.find(order_.back());
      bytes_ -= last->second.bytes;
      drop(last->second.value);
      slots_.erase(last);
      order_.pop_back();
    }
    return slot.value;
  }
  template <class Drop>
  void Clear(Drop drop) {
    for (auto& [k, s] : slots_) drop(s.value);
    slots_.clear();
    order_.clear();
    bytes_ = 0;
  }
  // Hands every value `stale` says so of to `drop` and forgets it.
  template <class Stale, class Drop>
  void DropIf(Stale stale, Drop drop) {
    for (auto it = order_.begin(); it != order_.end();) {
      auto slot = slots_.find(*it);
      if (!stale(slot->second.value)) {
        ++it;
        continue;
      }
      bytes_ -= slot->second.bytes;
      drop(slot->second.value);
      slots_.erase(slot);
      it = order_.erase(it);
    }
  }
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const auto& [k, s] : slots_) visit(s.value);
  }
  template <class Visit>
  void ForEach(Visit visit) {
    for (auto& [k, s] : slots_) visit(s.value);
  }
  std::size_t Size() const { return slots_.size(); }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t maxBytes_, maxEntries_;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, Slot> slots_;
  std::list<std::string> order_;
};

struct CachedTexture {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  bool opaque = false;          // no pixel with any transparency: copied without blending
  std::uint64_t usedFrame = 0;  // the frame that asked for it last
  double usedAt = 0;            // and when (steady clock, seconds)
  std::size_t file = 0;         // a picture's: hash of the file it was made from
  bool grey = false;            // made grey
  double keepUntil = 0;         // made ready before it was drawn: kept until then at least
};

// Rasters of sprites: SVG at the size drawn (stepped), PNG at their own size,
// each optionally as a grey copy.
class SdlRenderer::Textures {
 public:
  Textures(SDL_Renderer* renderer, std::size_t maxBytes);
  ~Textures();
  // The texture for `sprite` drawn drawnW x drawnH pixels; null when the
  // picture cannot be read (`error` says why, once per file).
  // `settled`: the picture is not being resized (see sdl::SettledRasterSize).
  const CachedTexture* Get(const Sprite& sprite, float drawnW, float drawnH, bool grey,
                           bool settled, std::string* error);
  void Clear();
  // A frame begins: what it asks for is in use by it.
  void NextFrame() {
    ++frame_;
    std::string().swap(scratch_);
  }
  // Before `frame` asks for any picture: when most of the pictures it draws are
  // not held, it shows a new screen, and every picture made from a file it does
  // not draw is freed at once, before the new screen's pictures are made beside
  // them (they come back from the raster cache if their screen does). True
  // when that was so.
  bool EnterScreen(const DrawList& frame);
  // Frees the textures the current frame did not ask for and nothing asked for
  // in the last `keepSeconds` (a screen left behind: made again from the
  // raster cache if it comes back).
  void DropUnused(double keepSeconds);
  // Makes the texture Get gives for a still picture drawn drawnW x drawnH, and keeps
  // it at least `keepSeconds` (see Renderer::Prepare).
  void Prepare(const Sprite& sprite, float drawnW, float drawnH, bool grey, double keepSeconds);
  std::size_t Count() const { return cache_.Size(); }
  // Vector pictures rasterised (not found in the raster cache) since this was made.
  std::size_t Rasterised() const { return rasterised_; }
  std::size_t Bytes() const { return cache_.Bytes(); }
  // Where rasters of vector pictures are kept between runs (null: nowhere).
  void SetRasterCache(std::shared_ptr<RasterCache> rasters) { rasters_ = std::move(rasters); }
  // Ours, with what the caches are keyed by (sdl::LibraryBuild), told once.
  std::uint32_t RasteriserVersion();

 private:
  // The SVG file rasterised at `size` (stretched there when it says so), or null
  // with SDL's error set when it cannot be. A raster found in the raster cache goes
  // straight into a texture instead: it is given in `kept` (its pixels greyed when
  // `grey`), and null is returned. `content` is the file's ContentHash when known
  // (else 0).
  SDL_Surface* Rasterise(const std::string& file, std::uint64_t content, sdl::RasterSize size,
                         bool grey, CachedTexture* kept);
  // The raster under `key` from the raster cache, straight into a new texture given
  // in `kept` (greyed when `grey`); false on a miss.
  bool FromCache(const RasterKey& key, bool grey, CachedTexture* kept);

  SDL_Renderer* renderer_;
  std::shared_ptr<RasterCache> rasters_;
  // Whether textures are pixels in memory the renderer lends out (the software one's).
  bool ownPixels_ = false;
  std::uint32_t version_ = 0;  // see RasteriserVersion; 0: not told yet
  std::string scratch_;        // raster cache entries are read into it; freed as a frame begins
  LruCache<CachedTexture> cache_;
  std::map<std::string, std::string> failed_;  // file -> reason
  std::uint64_t frame_ = 0;
  std::size_t rasterised_ = 0;
  std::vector<std::size_t> drawn_, held_;  // EnterScreen's file hashes, kept for their room
  // The pictures of the last frame EnterScreen saw (and the frame's now), by
  // address and name.
  std::vector<std::pair<const Sprite*, std::size_t>> names_, lastNames_;
};

// Fonts by pixel size and rendered lines of text.
class SdlRenderer::Text {
 public:
  Text(SdlRenderer& owner, SdlTextConfig config);
  ~Text();
  bool Ready();
  Vec2 Measure(const std::string& text, const TextStyle& style, float maxWidth);
  void Draw(const TextDraw& draw);
  // Where Draw may put pixels, in game coordinates, with room to spare; false
  // when that cannot be told.
  bool Extent(const TextDraw& draw, Rect* out);
  void Clear();  // drops rendered lines (textures); fonts stay open
  // Frees the lines the current frame did not draw and nothing drew in the
  // last `keepSeconds`.
  void DropUnused(double keepSeconds);
  std::size_t Lines() const { return lines_.Size(); }
  std::size_t LineBytes() const { return lines_.Bytes(); }
  std::size_t Fonts() const { return fonts_.size(); }
  // Times an open face was set to another size (a size not open when asked for).
  std::size_t SizesSet() const { return sizesSet_; }
  // Where the text cache is kept (null: nowhere); given before any text is drawn.
  void UseStorage(std::shared_ptr<Storage> storage) { storage_ = std::move(storage); }
  // After a frame was shown: writes the text cache once the start's frames are
  // over (or when the renderer closes before).
  void Shown(std::uint64_t frame);

 private:
  struct Layout {
    std::vector<std::string> lines;
    std::vector<float> widths;
    float lineStep = 0;    // distance between two line tops
    float fontHeight = 0;  // height of one line's glyph box
    Vec2 size;
  };
  static int PixelSize(float size);
  TTF_Font* Font(int px, bool bold, int outline);
  // Opens `file` at `px` pixels through its one FontFile.
  TTF_Font* OpenFont(const std::filesystem::path& file, int px);
  float Width(int px, bool bold, std::string_view s, float letterSpacing);
  // `count` numbers the font engine told under `key`: from the text cache, else
  // from `ask` (which fills `out`), kept for the next start while this one lasts.
  bool Numbers(const std::string& key, std::int32_t* out, std::size_t count,
               const std::function<bool()>& ask);
  // Line height and line step of a size; false when there is no font.
  bool Metrics(int px, bool bold, int* height, int* lineSkip);
  // A glyph's advance; false when the font has none for it.
  bool Advance(int px, bool bold, char32_t c, int* advance);
  // The cache of what the font engine told in earlier runs (null: none), read
  // on first use.
  sdl::TextCache* Cache();
  // The line drawn white, from the cache or else by the font engine (null
  // when it cannot be drawn).
  SDL_Surface* LineSurface(int px, bool bold, int outline, const std::string& s,
                           const std::string& key);
  const Layout* LayoutOf(const std::string& text, const TextStyle& style, float maxWidth);
  const CachedTexture* Rendered(int px, bool bold, int outline, const std::string& s);
  // `offsets`, when given, holds an extra x shift for each code point of `s`.
  void DrawRun(int px, bool bold, int outline, const std::string& s, float x, float y, Color c,
               float letterSpacing, const float* offsets = nullptr);

  SdlRenderer& owner_;
  SdlTextConfig config_;
  std::shared_ptr<Storage> storage_;
  bool tried_ = false, ready_ = false;
  std::unique_ptr<sdl::TextCache> cache_;
  bool cacheRead_ = false;
  bool cacheSaved_ = false;  // the start's frames are over: the cache takes nothing more
  // Whether what the font engine tells now goes into the cache.
  bool Starting() const;
  void Keep(const std::string& key, std::string value);
  // An open face, set to one pixel size, boldness and outline at a time.
  struct FontSlot {
    TTF_Font* font = nullptr;
    std::tuple<int, bool, int> key;  // pixel size, bold, outline
    bool boldFace = false;           // opened from the bold file
    std::uint64_t used = 0;
  };
  std::map<std::filesystem::path, std::unique_ptr<sdl::FontFile>> files_;
  std::vector<FontSlot> fonts_;
  std::size_t sizesSet_ = 0;
  std::uint64_t useClock_ = 0;
  LruCache<CachedTexture> lines_;
  std::unordered_map<std::string, Layout> layouts_;
};

void DestroyCached(CachedTexture& t);

// The mask the "hole" effect samples: white, opaque outside a circle filling
// the square, clear inside, with a soft edge.
inline constexpr int kHoleMaskSize = 128;
SDL_Texture* MakeHoleMask(SDL_Renderer* renderer);

}  // namespace engine
