/*
 * Measures text and draws it line by line, asking the font engine only for what its caches lack.
 * Measuring and drawing both start from a layout, the broken lines with their widths, and drawing
 * then fetches a white texture for each line or glyph and tints it. Font numbers and line pixels
 * are looked up in the stored text cache first; on a miss a face is opened or set to the size, and
 * during the first frames the answer is kept for the next run. Textures, layouts and open faces
 * are each limited in number, so a pointer to any of them is meant for use at once.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <system_error>

#include "SdlInternal.hpp"
#include "SdlTextLayout.hpp"
#include "engine/Log.hpp"
#include "engine/Storage.hpp"

namespace engine {

namespace {
// Lines are counted at 4 bytes a pixel plus the length of their text. This limit works together
// with the limit on entries from the config.
constexpr std::size_t kLineCacheBytes = 32u << 20;
// When this many layouts are held the whole table is emptied, see LayoutOf.
constexpr std::size_t kLayoutCacheEntries = 2048;
// Of the way text is measured and drawn here (hinting, style, how a line is
// rendered): a change to it makes this larger, so no run uses what an older one
// kept in the text cache.
constexpr int kTextDrawing = 1;
// The text cache keeps what the frames of a start ask for (half a second at
// 60 frames a second): the first screen, drawn without the font engine by the
// next start. It is written once, after them (or when the renderer closes
// before), so a screen whose text keeps changing writes no file.
constexpr std::uint64_t kStartFrames = 30;

// What tells this build's text apart from another's: the drawing above and the
// libraries that draw it, told without loading the font library.
std::string TextBuild() {
  // SDL_GetVersion tells the version of the library that is running, not of the headers built
  // against, so a replaced SDL library also changes this string.
  SDL_version sdl{};
  SDL_GetVersion(&sdl);
  return "text " + std::to_string(kTextDrawing) + "; sdl " + std::to_string(sdl.major) + '.' +
         std::to_string(sdl.minor) + '.' + std::to_string(sdl.patch) + "; " + sdl::LibraryBuild();
}

// The font library's functions. Called only with a face open, so it is loaded.
const sdl::LibraryFunctions& Ttf() {
  return *sdl::Load(sdl::Library::Font);
}

// Writes the value's raw bytes in the machine's own byte order; At reads them back the same way.
template <class T>
void Append(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Copies the bytes out because the offset need not be aligned for T. The caller must have checked
// that the string holds sizeof(T) bytes from that offset.
template <class T>
T At(const std::string& in, std::size_t at) {
  T v{};
  std::memcpy(&v, in.data() + at, sizeof v);
  return v;
}

// A drawn line in the cache: width, height, whether only the alpha of each
// pixel follows (every pixel white) or the whole ARGB word, then the rows.
constexpr std::size_t kLineHead = 2 * sizeof(std::int32_t) + 1;

// An empty string counts as blank too.
bool Blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The per-character shifts of each laid-out line, taken from the shifts of the
// whole text: a line is the next stretch of the text that reads the same, past
// the line breaks and the spaces the line breaking dropped.
std::vector<std::vector<float>> LineOffsets(const std::string& text,
                                            const std::vector<std::string>& lines,
                                            const std::vector<float>& offsets) {
  // Offsets count characters, not bytes, so both the text and its lines are compared as code
  // points.
  std::u32string all = sdl::DecodeUtf8(text);
  std::vector<std::vector<float>> out;
  std::size_t cursor = 0;
  for (const std::string& line : lines) {
    std::u32string chars = sdl::DecodeUtf8(line);
    auto matchesAt = [&](std::size_t at) {
      return at + chars.size() <= all.size() && all.compare(at, chars.size(), chars) == 0;
    };
    // For "ab  cd" broken into "ab" and "cd", the first line matches at 0 and leaves the cursor at
    // 2; the second steps over the two spaces, matches at 4 and so takes its shifts from
    // offsets[4] on.
    std::size_t at = cursor;
    while (at < all.size() && !matchesAt(at)) ++at;
    if (at >= all.size() && !chars.empty()) at = cursor;  // no match: keep counting on
    // One shift for each character of the line, so drawing can index it without a check.
    // Characters past the end of the offsets, or with an offset that is not finite, stay at 0.
    std::vector<float> shifts(chars.size(), 0.0f);
    for (std::size_t i = 0; i < chars.size(); ++i)
      if (at + i < offsets.size() && std::isfinite(offsets[at + i])) shifts[i] = offsets[at + i];
    out.push_back(std::move(shifts));
    // After a line without a match the count could run past the text, so it is held at the end.
    cursor = std::min(all.size(), at + chars.size());
  }
  return out;
}
}  // namespace

// Settings that are too small are raised: at least 16 lines and 2 faces. The line cache reads
// config_, so config_ has to be initialised before it.
SdlRenderer::Text::Text(SdlRenderer& owner, SdlTextConfig config)
    : owner_(owner),
      config_(std::move(config)),
      lines_(kLineCacheBytes, std::max<std::size_t>(config_.lineCacheEntries, 16)) {
  config_.fontFaces = std::max<std::size_t>(config_.fontFaces, 2);
}

// A renderer closed before the start frames were over saves here what it has gathered; cacheSaved_
// keeps this from repeating the save in Shown.
SdlRenderer::Text::~Text() {
  if (cache_ && ready_ && !cacheSaved_) cache_->Save();
  Clear();
  // With no face open this loop does nothing, so a run served wholly from the text cache does not
  // need the font library here.
  for (FontSlot& f : fonts_) Ttf().TTF_CloseFont(f.font);
}

// Frees the textures and forgets the layouts, which ends every pointer Rendered or LayoutOf gave
// out. Open faces and the stored text cache stay.
void SdlRenderer::Text::Clear() {
  lines_.Clear(DestroyCached);
  layouts_.clear();
}

// A line goes only when both hold: it is not stamped with the present frame count, and its last
// use is longer ago than keepSeconds. With 2 seconds, a line used 1.5 seconds ago stays.
void SdlRenderer::Text::DropUnused(double keepSeconds) {
  const double now = sdl::SteadySeconds();
  const std::uint64_t frame = owner_.framesFinished_;
  lines_.DropIf(
      [&](const CachedTexture& t) { return t.usedFrame != frame && now - t.usedAt > keepSeconds; },
      DestroyCached);
}

// Reads the stored cache at the first call; while cacheRead_ is set, later calls return the same
// pointer, which is null when there was no storage or no folder.
sdl::TextCache* SdlRenderer::Text::Cache() {
  if (!cacheRead_) {
    cacheRead_ = true;
    if (storage_ && !config_.cacheFolder.empty()) {
      cache_ = std::make_unique<sdl::TextCache>(
          storage_, config_.cacheFolder,
          std::vector<std::filesystem::path>{config_.font, config_.boldFont}, TextBuild());
      cache_->Load();
    }
  }
  return cache_.get();
}

// True up to and including kStartFrames finished frames, unless the cache was saved earlier.
bool SdlRenderer::Text::Starting() const {
  return !cacheSaved_ && owner_.framesFinished_ <= kStartFrames;
}

// Uses cache_ as it is and does not read it, so a caller has to go through Cache() first or the
// value is dropped. Values that come after the start are dropped as well.
void SdlRenderer::Text::Keep(const std::string& key, std::string value) {
  if (cache_ && Starting()) cache_->Put(key, std::move(value));
}

// Saves once, at the first call with kStartFrames or more. The flag is set even when the font is
// not ready, which ends the gathering without writing a file.
void SdlRenderer::Text::Shown(std::uint64_t frame) {
  if (cache_ && !cacheSaved_ && frame >= kStartFrames) {
    cacheSaved_ = true;
    if (ready_) cache_->Save();
  }
}

// Decides once whether text can be drawn and keeps the answer, so a missing font is logged a
// single time and not looked for in every frame.
bool SdlRenderer::Text::Ready() {
  if (!tried_) {
    tried_ = true;
    std::error_code ec;
    if (sdl::TextCache* cache = Cache(); cache && cache->Loaded()) {
      // What the cache holds was drawn from these very font files, so they
      // open; a face opens when something is asked that the cache lacks.
      ready_ = true;
    } else if (config_.font.empty()) {
      log::Error("text: no font file is set; text is not drawn");
    } else if (!std::filesystem::is_regular_file(config_.font, ec)) {
      log::Error("text: font " + config_.font.string() + " not found; text is not drawn");
    } else if (TTF_Font* f = OpenFont(config_.font, 16)) {
      // The face was opened only to see that the file can be read; Font opens faces at the sizes
      // really asked for.
      Ttf().TTF_CloseFont(f);
      ready_ = true;
    } else {
      log::Error("text: font " + config_.font.string() + " cannot be read: " + TTF_GetError() +
                 "; text is not drawn");
    }
  }
  return ready_;
}

// Keeps one FontFile for each path and opens every size from it. Callers must expect null.
TTF_Font* SdlRenderer::Text::OpenFont(const std::filesystem::path& file, int px) {
  auto& slot = files_[file];
  if (!slot) slot = std::make_unique<sdl::FontFile>(file);
  return slot->Open(px);
}

// Gives 0 for a size that is not finite or is below half a pixel, which callers take as nothing to
// lay out. Otherwise it rounds and clamps: 15.5 gives 16, 5000 gives 1024.
int SdlRenderer::Text::PixelSize(float size) {
  if (!std::isfinite(size) || size < 0.5f) return 0;
  return std::clamp(static_cast<int>(std::lround(size)), 1, 1024);
}

// Returns a face set to exactly this size, weight and outline: one already set so, else the
// longest unused face of the same file set anew, else a newly opened one. Use the pointer before
// the next call, which may resize or close that face.
TTF_Font* SdlRenderer::Text::Font(int px, bool bold, int outline) {
  if (!Ready()) return nullptr;
  const auto key = std::make_tuple(px, bold, outline);
  for (FontSlot& slot : fonts_)
    if (slot.key == key) {
      // The clock is a counter that grows with each use, so the smallest value marks the face
      // unused for longest.
      slot.used = ++useClock_;
      return slot.font;
    }
  bool boldFace = bold && !config_.boldFont.empty();
  // A face of the same file takes the new size (and style) when all are in use:
  // each open face holds its tables and its glyphs, a new size only its glyphs.
  FontSlot* slot = nullptr;
  if (fonts_.size() >= config_.fontFaces) {
    // With regular faces last used at 5 and 9 and a bold one at 7, a regular request takes the
    // face at 5 and a bold one the face at 7.
    for (FontSlot& s : fonts_)
      if (s.boldFace == boldFace && (!slot || s.used < slot->used)) slot = &s;
    if (!slot) {  // every face is of the other file
      // At least two faces are open here, since the limit is never below 2, so there is an oldest
      // one. Closing it leaves slot null, and a face of the right file is opened below.
      auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                     [](auto& a, auto& b) { return a.used < b.used; });
      Ttf().TTF_CloseFont(oldest->font);
      fonts_.erase(oldest);
    }
  }
  if (slot) {
    // As a face opened at this size is set up: outline and style off while the
    // size is set, then hinting, style and outline as asked.
    Ttf().TTF_SetFontOutline(slot->font, 0);
    Ttf().TTF_SetFontStyle(slot->font, TTF_STYLE_NORMAL);
    if (Ttf().TTF_SetFontSize(slot->font, px) != 0) {
      owner_.ErrorOnce("font" + std::to_string(px), "text: font at " + std::to_string(px) +
                                                        " px cannot be set: " + TTF_GetError());
      // The face has already lost its style and outline while its key still names the old ones, so
      // keeping it would give wrong text to the next request for that key.
      Ttf().TTF_CloseFont(slot->font);
      fonts_.erase(fonts_.begin() + (slot - fonts_.data()));
      return nullptr;
    }
    ++sizesSet_;
  } else {
    const auto& file = boldFace ? config_.boldFont : config_.font;
    TTF_Font* f = OpenFont(file, px);
    if (!f && boldFace) {
      // The message has to be built before boldFont is cleared, because file refers to that very
      // path.
      owner_.ErrorOnce("boldfont", "text: bold font " + file.string() + " cannot be read: " +
                                       TTF_GetError() + "; the regular font is made bold instead");
      config_.boldFont.clear();
      // Faces of the bold file may still be open under bold keys; closing them keeps a later bold
      // request from finding one. With boldFont empty, boldFace is false in the call below, so it
      // cannot come back here.
      for (FontSlot& s : fonts_) Ttf().TTF_CloseFont(s.font);
      fonts_.clear();
      return Font(px, bold, outline);
    }
    if (!f) {
      owner_.ErrorOnce("font" + std::to_string(px), "text: font " + config_.font.string() + " at " +
                                                        std::to_string(px) +
                                                        " px cannot be opened: " + TTF_GetError());
      return nullptr;
    }
    fonts_.push_back({f, key, boldFace, 0});
    // Taken after push_back, which may move the slots.
    slot = &fonts_.back();
  }
  slot->key = key;
  slot->used = ++useClock_;
  Ttf().TTF_SetFontHinting(slot->font, TTF_HINTING_LIGHT);
  // Only a regular face is thickened; a face from the bold file is bold already.
  if (bold && !boldFace) Ttf().TTF_SetFontStyle(slot->font, TTF_STYLE_BOLD);
  if (outline > 0) Ttf().TTF_SetFontOutline(slot->font, outline);
  return slot->font;
}

// Fills out with count numbers, from the text cache if it has an entry of exactly the right
// length, else by calling ask, which must write to the same place. A failed ask is not kept, so it
// is tried again next time.
bool SdlRenderer::Text::Numbers(const std::string& key, std::int32_t* out, std::size_t count,
                                const std::function<bool()>& ask) {
  const std::size_t bytes = count * sizeof(std::int32_t);
  sdl::TextCache* cache = Cache();
  if (const std::string* v = cache ? cache->Find(key) : nullptr; v && v->size() == bytes) {
    std::memcpy(out, v->data(), bytes);
    return true;
  }
  if (!ask()) return false;
  Keep(key, std::string(reinterpret_cast<const char*>(out), bytes));
  return true;
}

// Writes both results even when it returns false, as 0 if the face could not be had.
bool SdlRenderer::Text::Metrics(int px, bool bold, int* height, int* lineSkip) {
  if (!Ready()) return false;
  std::int32_t m[2] = {0, 0};
  const bool told = Numbers("m" + std::to_string(px) + (bold ? "b" : "r"), m, 2, [&] {
    TTF_Font* f = Font(px, bold, 0);
    if (!f) return false;
    m[0] = Ttf().TTF_FontHeight(f);
    m[1] = Ttf().TTF_FontLineSkip(f);
    return true;
  });
  *height = m[0];
  *lineSkip = m[1];
  return told;
}

bool SdlRenderer::Text::Advance(int px, bool bold, char32_t c, int* advance) {
  // The weight letter also parts the two numbers: a bold A at 16 px has the key "a16b65", which no
  // other size and character can share.
  const std::string key =
      "a" + std::to_string(px) + (bold ? "b" : "r") + std::to_string(static_cast<Uint32>(c));
  std::int32_t a = 0;
  const bool told = Numbers(key, &a, 1, [&] {
    TTF_Font* f = Font(px, bold, 0);
    int minx, maxx, miny, maxy, got = 0;
    if (!f ||
        Ttf().TTF_GlyphMetrics32(f, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &got) != 0)
      return false;
    a = got;
    return true;
  });
  *advance = a;
  return told;
}

// Without letter spacing the string is measured in one piece, just as DrawRun then renders it.
// With spacing the advances of the single glyphs are added up.
float SdlRenderer::Text::Width(int px, bool bold, std::string_view s, float letterSpacing) {
  if (!Ready() || s.empty()) return 0;
  std::string str(s);
  if (letterSpacing == 0) {
    std::int32_t w = 0;
    const bool told =
        Numbers("w" + std::to_string(px) + (bold ? "b" : "r") + '|' + str, &w, 1, [&] {
          TTF_Font* f = Font(px, bold, 0);
          int got = 0, h = 0;
          if (!f || Ttf().TTF_SizeUTF8(f, str.c_str(), &got, &h) != 0) return false;
          w = got;
          return true;
        });
    return told ? static_cast<float>(w) : 0;
  }
  // Spaced text is laid out glyph by glyph, as it is drawn.
  float w = 0;
  int n = 0;
  for (char32_t c : sdl::DecodeUtf8(s)) {
    int advance = 0;
    if (Advance(px, bold, c, &advance)) w += static_cast<float>(advance);
    ++n;
  }
  // Spacing goes between characters, not after the last: three glyphs of advance 10 with spacing 2
  // give 30 + 4 = 34.
  return w + letterSpacing * static_cast<float>(std::max(n - 1, 0));
}

// Returns the lines, widths and size of a text, or null when the size is too small or the font
// tells no metrics. Use the pointer before the next call, which may empty the table.
const SdlRenderer::Text::Layout* SdlRenderer::Text::LayoutOf(const std::string& text,
                                                             const TextStyle& style,
                                                             float maxWidth) {
  int px = PixelSize(style.size);
  if (px <= 0) return nullptr;
  float spacing = std::isfinite(style.letterSpacing) ? style.letterSpacing : 0;
  float lineSpacing =
      std::isfinite(style.lineSpacing) && style.lineSpacing > 0 ? style.lineSpacing : 1;
  // 0 stands for no wrapping. Since the box width enters the key only through this value,
  // unwrapped text shares one layout in boxes of any width.
  float wrapAt = style.wrap && std::isfinite(maxWidth) && maxWidth > 0 ? maxWidth : 0;
  // The text comes last, so a '|' inside it cannot be taken for a separator. Bold "Hi" at 16 px
  // with spacing 0, line spacing 1 and no wrapping gives "16|b|0.000000|1.000000|0.000000|Hi".
  std::string key = std::to_string(px) + '|' + (style.bold ? 'b' : 'r') + '|' +
                    std::to_string(spacing) + '|' + std::to_string(lineSpacing) + '|' +
                    std::to_string(wrapAt) + '|' + text;
  if (auto it = layouts_.find(key); it != layouts_.end()) return &it->second;
  int fontHeight = 0, lineSkip = 0;
  if (!Metrics(px, style.bold, &fontHeight, &lineSkip)) return nullptr;
  // Emptied before the new layout goes in, so the pointer returned below is not affected.
  if (layouts_.size() >= kLayoutCacheEntries) layouts_.clear();

  Layout l;
  auto width = [&](std::string_view s) { return Width(px, style.bold, s, spacing); };
  l.lines = sdl::BreakLines(text, wrapAt, width);
  l.fontHeight = static_cast<float>(fontHeight);
  l.lineStep = static_cast<float>(lineSkip) * lineSpacing;
  for (auto& line : l.lines) {
    l.widths.push_back(width(line));
    l.size.x = std::max(l.size.x, l.widths.back());
  }
  // The first line takes the font's height and each further one a step: three lines of height 20
  // and step 24 make 20 + 48 = 68. This needs at least one line.
  l.size.y = l.fontHeight + l.lineStep * static_cast<float>(l.lines.size() - 1);
  return &(layouts_[key] = std::move(l));
}

// Empty text measures 0 by 0 without asking for the font. A size below half a pixel has no layout
// either, so it also gets the estimate.
Vec2 SdlRenderer::Text::Measure(const std::string& text, const TextStyle& style, float maxWidth) {
  if (text.empty()) return {0, 0};
  if (auto* l = LayoutOf(text, style, maxWidth)) return l->size;
  // No font: the same estimate as the headless backend.
  RecordingRenderer estimate({0, 0});
  return estimate.MeasureText(text, style, maxWidth);
}

// Returns the white texture of one piece of text, from the line cache or newly made, or null. The
// colour is not part of the key, because DrawRun tints the texture; a later call may push the
// entry out.
const CachedTexture* SdlRenderer::Text::Rendered(int px, bool bold, int outline,
                                                 const std::string& s) {
  std::string key = std::to_string(px) + (bold ? "b" : "r") + std::to_string(outline) + '|' + s;
  const double now = sdl::SteadySeconds();
  if (auto* hit = lines_.Find(key)) {
    hit->usedFrame = owner_.framesFinished_;
    hit->usedAt = now;
    return hit->texture ? hit : nullptr;
  }
  if (!Ready()) return nullptr;
  CachedTexture t;
  t.usedFrame = owner_.framesFinished_;
  t.usedAt = now;
  if (SDL_Surface* surface = LineSurface(px, bold, outline, s, key)) {
    t.texture = SDL_CreateTextureFromSurface(owner_.renderer_, surface);
    t.w = surface->w;
    t.h = surface->h;
    SDL_FreeSurface(surface);
    if (t.texture) {
      SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
      // DrawRun copies a line at its own size onto whole pixels, so no smoothing is wanted.
      SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeNearest);
    }
  }
  if (!t.texture)
    owner_.ErrorOnce("render:" + s, "text: cannot draw \"" + s + "\": " + TTF_GetError());
  // Failures are kept too (as empty entries), so they are not retried every frame.
  std::size_t bytes = static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h) * 4 + s.size();
  // A line of 200 by 30 pixels counts as 24000 bytes plus its text. A failure without a surface
  // counts only its text.
  auto& slot = lines_.Add(key, t, bytes, DestroyCached);
  return slot.texture ? &slot : nullptr;
}

// Returns a surface the caller must free, or null. A kept line is used only if its length fits its
// head; otherwise the font draws it, and during the start the result is kept.
SDL_Surface* SdlRenderer::Text::LineSurface(int px, bool bold, int outline, const std::string& s,
                                            const std::string& key) {
  sdl::TextCache* cache = Cache();
  const std::string cacheKey = "l" + key;
  if (const std::string* v = cache ? cache->Find(cacheKey) : nullptr; v && v->size() > kLineHead) {
    // The offsets follow kLineHead: width at 0, height at 4, the alpha flag at 8. The length check
    // above keeps these reads inside the string.
    const auto w = At<std::int32_t>(*v, 0), h = At<std::int32_t>(*v, 4);
    const bool alphaOnly = (*v)[8] != 0;
    const std::size_t pixels = static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0);
    // The length must fit exactly: 100 by 20 pixels need 9 + 2000 bytes with alpha only and 9 +
    // 8000 with whole words. Anything else falls through to the font.
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384 &&
        v->size() == kLineHead + pixels * (alphaOnly ? 1 : 4)) {
      if (SDL_Surface* out =
              SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
        const char* from = v->data() + kLineHead;
        for (int y = 0; y < h; ++y) {
          // A surface row may be longer than w pixels, so rows are found by pitch, while the kept
          // rows follow each other without gaps.
          auto* row = reinterpret_cast<Uint32*>(static_cast<char*>(out->pixels) + y * out->pitch);
          if (alphaOnly) {
            // The alpha goes into the top byte over white: 0x80 becomes 0x80FFFFFF.
            for (int x = 0; x < w; ++x)
              row[x] = (static_cast<Uint32>(static_cast<unsigned char>(*from++)) << 24) | 0xFFFFFFu;
          } else {
            std::memcpy(row, from, static_cast<std::size_t>(w) * 4);
            from += static_cast<std::size_t>(w) * 4;
          }
        }
        return out;
      }
    }
  }
  TTF_Font* f = Font(px, bold, outline);
  if (!f) return nullptr;
  SDL_Surface* surface = Ttf().TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
  // The loops below read the pixels directly as 32-bit ARGB words, so a surface of another format,
  // an empty one or one that needs locking is returned without being kept.
  if (!cache || !Starting() || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888 ||
      surface->w <= 0 || surface->h <= 0 || SDL_MUSTLOCK(surface))
    return surface;
  // Lines are drawn white: mostly only the alpha of each pixel need be kept.
  bool alphaOnly = true;
  // Stops at the first row with a pixel that is not white; the line is then kept as whole words.
  for (int y = 0; alphaOnly && y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const char*>(surface->pixels) +
                                                      y * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu) alphaOnly = false;
  }
  std::string v;
  v.reserve(kLineHead + static_cast<std::size_t>(surface->w) * surface->h * (alphaOnly ? 1 : 4));
  Append<std::int32_t>(v, surface->w);
  Append<std::int32_t>(v, surface->h);
  v.push_back(alphaOnly ? 1 : 0);
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const char*>(surface->pixels) +
                                                      y * surface->pitch);
    if (alphaOnly)
      for (int x = 0; x < surface->w; ++x) v.push_back(static_cast<char>(row[x] >> 24));
    else
      v.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(surface->w) * 4);
  }
  Keep(cacheKey, std::move(v));
  return surface;
}

// Draws one line with its top left at x, y, counted in rows downwards. Plain text is a single
// copy; with spacing or offsets each glyph is its own texture, cached like a line.
void SdlRenderer::Text::DrawRun(int px, bool bold, int outline, const std::string& s, float x,
                                float y, Color c, float letterSpacing, const float* offsets) {
  auto copy = [&](const std::string& piece, float at) {
    const CachedTexture* t = Rendered(px, bold, outline, piece);
    if (!t) return;
    // Set before every copy, because the same texture may have been drawn last in another colour.
    SDL_SetTextureColorMod(t->texture, owner_.ByteOf(c.r), owner_.ByteOf(c.g), owner_.ByteOf(c.b));
    SDL_SetTextureAlphaMod(t->texture, owner_.ByteOf(c.a));
    // An outlined rendering is larger by the outline on each side, so it is moved back by that
    // much to lie around the plain text: x 10.4 with outline 2 starts at 8.
    SDL_FRect dst{std::round(at) - static_cast<float>(outline),
                  std::round(y) - static_cast<float>(outline), static_cast<float>(t->w),
                  static_cast<float>(t->h)};
    SDL_RenderCopyF(owner_.renderer_, t->texture, nullptr, &dst);
    ++owner_.drawCalls_;
  };
  if (letterSpacing == 0 && !offsets) {
    copy(s, x);
    return;
  }
  if (!Ready()) return;
  // The pen is not rounded, only the copies are, so errors do not add up: advance 10 with spacing
  // 0.3 puts glyphs at 0, 10 and 21.
  float pen = x;
  std::size_t index = 0;
  for (char32_t c32 : sdl::DecodeUtf8(s)) {
    std::string glyph;
    sdl::AppendUtf8(glyph, c32);
    // A space is not drawn but still uses up its offset and moves the pen. An offset shifts its
    // own glyph only, not those after it.
    if (!Blank(glyph)) copy(glyph, pen + (offsets ? offsets[index] : 0.0f));
    ++index;
    int advance = 0;
    if (Advance(px, bold, c32, &advance)) pen += static_cast<float>(advance);
    pen += letterSpacing;
  }
}

// Gives a generous rectangle, y up, around the box and the placed lines, or false when it cannot
// be told in finite numbers. The placing here must change together with Draw.
bool SdlRenderer::Text::Extent(const TextDraw& d, Rect* out) {
  const TextStyle& st = d.style;
  auto finite = [](float v) { return std::isfinite(v); };
  if (!finite(d.box.x) || !finite(d.box.y) || !finite(d.box.w) || !finite(d.box.h) ||
      !finite(st.size) || !finite(st.letterSpacing) || !finite(st.outlineWidth))
    return false;
  float x0 = d.box.x, x1 = d.box.x + d.box.w, y0 = d.box.y, y1 = d.box.y + d.box.h;
  if (const Layout* l = LayoutOf(d.text, st, d.box.w)) {
    // As Draw places the lines.
    float top = d.box.y + d.box.h;
    if (st.v == VAlign::Middle) top = d.box.y + d.box.h / 2 + l->size.y / 2;
    if (st.v == VAlign::Bottom) top = d.box.y + l->size.y;
    for (std::size_t i = 0; i < l->lines.size(); ++i) {
      float x = d.box.x;
      if (st.h == HAlign::Center) x += (d.box.w - l->widths[i]) / 2;
      if (st.h == HAlign::Right) x += d.box.w - l->widths[i];
      float lineTop = top - l->lineStep * static_cast<float>(i);
      x0 = std::min(x0, x);
      x1 = std::max(x1, x + l->widths[i]);
      // With y up a line reaches down from its top, by the font height or the line step, whichever
      // is larger.
      y0 = std::min(y0, lineTop - std::max(l->fontHeight, l->lineStep));
      y1 = std::max(y1, lineTop);
    }
  }
  // The largest shift widens both sides, whatever its sign: offsets of -3 and 5 give 5 left and
  // right.
  float shift = 0;
  for (float o : d.charOffsets)
    if (std::isfinite(o)) shift = std::max(shift, std::fabs(o));
  // Glyphs reach past their advance a little, and outlines by their width.
  float pad = 4 + st.size * 0.25f + std::max(0.0f, st.outlineWidth) +
              std::fabs(st.letterSpacing) * static_cast<float>(d.text.size());
  *out = {x0 - pad - shift, y0 - pad, (x1 - x0) + 2 * (pad + shift), (y1 - y0) + 2 * pad};
  // Finite inputs can still add up to infinity, hence the second check. At size 16 without
  // outline, spacing or shifts the pad is 8, so a box of 100 by 20 that holds its text gives 116
  // by 36.
  return finite(out->x) && finite(out->y) && finite(out->w) && finite(out->h);
}

void SdlRenderer::Text::Draw(const TextDraw& d) {
  const TextStyle& st = d.style;
  // Written as "not above 0" so that an alpha that is not a number also counts as invisible.
  if (!(st.color.a > 0) && !(st.outline.a > 0 && st.outlineWidth > 0)) return;
  // The pointer stays good through the loop below because DrawRun asks for no layouts.
  const Layout* l = LayoutOf(d.text, st, d.box.w);
  if (!l) return;
  int px = PixelSize(st.size);
  float spacing = std::isfinite(st.letterSpacing) ? st.letterSpacing : 0;
  // Outlines are whole pixels up to 64; a width of 0.4 rounds to 0 and draws none.
  int outline = st.outline.a > 0 && std::isfinite(st.outlineWidth)
                    ? std::clamp(static_cast<int>(std::lround(st.outlineWidth)), 0, 64)
                    : 0;
  // Top of the block, in game coordinates (y up).
  float top = d.box.y + d.box.h;
  // A block 20 high in a box at y 100 of height 40 gets its top at 100 + 20 + 10 = 130 and so
  // spans 110 to 130.
  if (st.v == VAlign::Middle) top = d.box.y + d.box.h / 2 + l->size.y / 2;
  if (st.v == VAlign::Bottom) top = d.box.y + l->size.y;
  float areaH = static_cast<float>(owner_.area_.h);
  std::vector<std::vector<float>> shifts;
  // Holds one entry for each line, blank ones included, so it shares the index of the lines.
  if (!d.charOffsets.empty()) shifts = LineOffsets(d.text, l->lines, d.charOffsets);
  for (std::size_t i = 0; i < l->lines.size(); ++i) {
    const std::string& line = l->lines[i];
    if (Blank(line)) continue;
    const float* offsets = shifts.empty() ? nullptr : shifts[i].data();
    float x = d.box.x;
    if (st.h == HAlign::Center) x += (d.box.w - l->widths[i]) / 2;
    if (st.h == HAlign::Right) x += d.box.w - l->widths[i];
    // In an area 800 high, with top 700 and step 24, the second line starts at row 800 - 676 =
    // 124.
    float y = areaH - (top - l->lineStep * static_cast<float>(i));  // window rows, y down
    // The outline goes first so that the fill covers its inner part. With a transparent fill the
    // outline is drawn alone.
    if (outline > 0) DrawRun(px, st.bold, outline, line, x, y, st.outline, spacing, offsets);
    if (st.color.a > 0) DrawRun(px, st.bold, 0, line, x, y, st.color, spacing, offsets);
  }
}

}  // namespace engine
