#include "engine/backend/RasterCache.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <tuple>

#include "engine/Log.hpp"
#include "engine/Storage.hpp"

namespace engine {

namespace fs = std::filesystem;

bool RasterKey::operator<(const RasterKey& o) const {
  return std::tie(content, w, h, version) < std::tie(o.content, o.w, o.h, o.version);
}

std::string RasterKey::Name() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%016llx-%dx%d-%x", static_cast<unsigned long long>(content), w, h,
                version);
  return buf;
}

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * kMul;
  return h ^ (h >> 29);
}

std::uint64_t WordAt(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The alpha bytes of the two RGBA pixels in a word read from memory.
constexpr std::uint64_t kAlphas =
    std::endian::native == std::endian::little ? 0xFF000000FF000000ull : 0x000000FF000000FFull;

// Eight bytes at a time, each word mixed in with a multiply and a shift, in four
// lanes so that neighbouring words' multiplies overlap. With kPixels, also ANDs
// every word into `*all`, so that the alpha bytes say whether each was 255.
template <bool kPixels>
std::uint64_t Hash(const unsigned char* p, std::size_t n, std::uint64_t* all) {
  std::uint64_t h[4] = {0xCBF29CE484222325ull ^ (n * kMul), 0x84222325CBF29CE4ull,
                        0x9AE16A3B2F90404Full, 0xC3A5C85C97CB3127ull};
  std::uint64_t a = ~0ull;
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint64_t w = WordAt(p + i + 8 * lane);
      h[lane] = Mix(h[lane], w);
      if constexpr (kPixels) a &= w;
    }
  }
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t w = WordAt(p + i);
    h[0] = Mix(h[0], w);
    if constexpr (kPixels) a &= w;
  }
  std::uint64_t tail = 0;
  if (n > i) std::memcpy(&tail, p + i, n - i);  // no bytes: p may be null
  if constexpr (kPixels) {
    // Bytes past the end count as opaque.
    std::uint64_t past = 0;
    std::memset(&past, 0xFF, sizeof past);
    std::memset(&past, 0, n - i);
    a &= tail | past;
  }
  if constexpr (kPixels) *all = a;
  std::uint64_t r = Mix(h[0], tail);
  for (int lane = 1; lane < 4; ++lane) r = Mix(r, h[lane]);
  r *= kMul;
  return r ^ (r >> 32);
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  return Hash<false>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr);
}

std::uint64_t PixelHash(const std::uint8_t* rgba, std::size_t bytes, bool* opaque) {
  std::uint64_t all = 0;
  const std::uint64_t h = Hash<true>(rgba, bytes, &all);
  *opaque = (all & kAlphas) == kAlphas;
  return h;
}

bool RasterCache::LoadInto(const RasterKey& key, const PlaceRaster& place, RasterFacts* facts) {
  Raster raster;
  if (!Load(key, &raster)) return false;
  std::uint8_t* to = place(raster.w, raster.h);
  if (!to) return false;
  std::memcpy(to, raster.rgba.data(), raster.rgba.size());
  facts->w = raster.w;
  facts->h = raster.h;
  PixelHash(to, raster.rgba.size(), &facts->opaque);
  return true;
}

// ---------------------------------------------------------------- memory

bool MemoryRasterCache::Load(const RasterKey& key, Raster* out) {
  auto it = rasters_.find(key);
  if (it == rasters_.end()) return false;
  *out = it->second;
  return true;
}

void MemoryRasterCache::Store(const RasterKey& key, const Raster& raster) {
  if (rasters_.count(key) || raster.rgba.size() > cap_) return;
  rasters_[key] = raster;
  order_.push_back(key);
  bytes_ += raster.rgba.size();
  while (bytes_ > cap_ && !order_.empty()) {
    auto it = rasters_.find(order_.front());
    bytes_ -= it->second.rgba.size();
    rasters_.erase(it);
    order_.pop_front();
  }
}

// ---------------------------------------------------------------- disk

namespace {

// The entry's header; the pixels follow.
struct Header {
  char magic[8];  // "PVRASTER"
  std::uint32_t format;
  std::uint32_t version;
  std::uint64_t content;
  std::int32_t keyW, keyH;  // the size asked for (the key)
  std::int32_t w, h;        // the raster's own (the rasteriser keeps a picture's aspect)
  std::uint64_t checksum;   // ContentHash of the pixels
};
constexpr char kMagic[8] = {'P', 'V', 'R', 'A', 'S', 'T', 'E', 'R'};
// 2: the size asked for apart from the raster's own, which may differ by a pixel.
// 3: the checksum taken in four lanes.
// 5: the pixels and their checksum again, after a format 4 that kept more.
constexpr std::uint32_t kFormat = 5;
constexpr int kMaxSide = 8192;
constexpr const char* kSuffix = ".raster";

}  // namespace

DiskRasterCache::DiskRasterCache(std::shared_ptr<Storage> storage, fs::path folder,
                                 std::size_t capBytes)
    : storage_(std::move(storage)), folder_(std::move(folder)), cap_(capBytes) {}

fs::path DiskRasterCache::DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "parvelo" / "rasters";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".cache" / "parvelo" / "rasters";
  return {};
}

bool DiskRasterCache::Load(const RasterKey& key, Raster* out) {
  RasterFacts facts;
  auto place = [&](int w, int h) {
    out->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    return out->rgba.data();
  };
  if (!LoadInto(key, place, &facts)) {
    out->rgba.clear();  // nothing of a damaged entry
    return false;
  }
  out->w = facts.w;
  out->h = facts.h;
  return true;
}

bool DiskRasterCache::LoadInto(const RasterKey& key, const PlaceRaster& place, RasterFacts* facts) {
  if (folder_.empty() || !storage_) return false;
  const std::string file = (folder_ / (key.Name() + kSuffix)).string();
  Header h{};
  enum class Seen { Nothing, Unsound, Declined, Placed } seen = Seen::Nothing;
  std::uint8_t* pixels = nullptr;
  std::size_t bytes = 0;
  auto placeRest = [&](std::string_view head, std::size_t rest) -> char* {
    seen = Seen::Unsound;
    if (head.size() < sizeof h) return nullptr;
    std::memcpy(&h, head.data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat ||
        h.version != key.version || h.content != key.content || h.keyW != key.w ||
        h.keyH != key.h || h.w <= 0 || h.h <= 0 || h.w > kMaxSide || h.h > kMaxSide)
      return nullptr;
    bytes = static_cast<std::size_t>(h.w) * static_cast<std::size_t>(h.h) * 4;
    if (rest != bytes) return nullptr;
    pixels = place(h.w, h.h);
    seen = pixels ? Seen::Placed : Seen::Declined;
    return reinterpret_cast<char*>(pixels);
  };
  std::string head, error;
  // Not there, not readable or changed while read: a miss (made again, never drawn).
  const bool read =
      storage_->ReadFileSplit(file, sizeof(Header) + cap_, sizeof(Header), head, placeRest, &error);
  bool opaque = false;
  if (read && PixelHash(pixels, bytes, &opaque) == h.checksum) {
    *facts = {h.w, h.h, opaque};
    // Touched, so trimming takes the entries not used for longest first.
    storage_->TouchCacheFile(file);
    return true;
  }
  // Damaged or not ours: never drawn, and out of the way of the next store.
  if (seen == Seen::Unsound || (read && seen == Seen::Placed)) storage_->RemoveCacheFile(file);
  return false;
}

void DiskRasterCache::Store(const RasterKey& key, const Raster& raster) {
  if (folder_.empty() || !storage_ || failed_ || raster.w <= 0 || raster.h <= 0 ||
      raster.rgba.size() != static_cast<std::size_t>(raster.w) * raster.h * 4 ||
      raster.rgba.size() > cap_)
    return;
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.format = kFormat;
  h.version = key.version;
  h.content = key.content;
  h.keyW = key.w;
  h.keyH = key.h;
  h.w = raster.w;
  h.h = raster.h;
  h.checksum = ContentHash({reinterpret_cast<const char*>(raster.rgba.data()), raster.rgba.size()});
  std::string text(sizeof h + raster.rgba.size(), '\0');
  std::memcpy(text.data(), &h, sizeof h);
  std::memcpy(text.data() + sizeof h, raster.rgba.data(), raster.rgba.size());
  std::string error;
  if (!storage_->WriteCacheFile(folder_.string(), key.Name() + kSuffix, text, &error)) {
    failed_ = true;
    log::Error("raster cache " + folder_.string() + ": " + error +
               "; pictures are rasterised at every start");
    return;
  }
  Trim();
}

void DiskRasterCache::Trim() {
  std::vector<Storage::CacheEntry> entries;
  std::uintmax_t total = 0;
  for (auto& e : storage_->ListCacheFiles(folder_.string())) {
    if (fs::path(e.name).extension() != kSuffix) continue;
    total += e.bytes;
    entries.push_back(std::move(e));
  }
  if (total <= cap_) return;
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.usedAt < b.usedAt; });
  for (const auto& e : entries) {
    if (total <= cap_) break;
    if (storage_->RemoveCacheFile((folder_ / e.name).string())) total -= e.bytes;
  }
}

}  // namespace engine
