#include "engine/RasterCache.hpp"

#include <unistd.h>

#include <algorithm>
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

std::uint64_t ContentHash(std::string_view bytes) {
  // Eight bytes at a time, each word mixed in with a multiply and a shift.
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 0xCBF29CE484222325ull ^ (bytes.size() * kMul);
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  h = (h ^ tail) * kMul;
  h ^= h >> 32;
  return h;
}

bool RasterCache::Load(const RasterKey& key, std::string& scratch, RasterView* out) {
  Raster raster;
  if (!Load(key, &raster)) return false;
  scratch.assign(raster.rgba.begin(), raster.rgba.end());
  *out = {raster.w, raster.h, reinterpret_cast<const std::uint8_t*>(scratch.data())};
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
constexpr std::uint32_t kFormat = 2;
constexpr int kMaxSide = 8192;
constexpr const char* kSuffix = ".raster";

}  // namespace

DiskRasterCache::DiskRasterCache(fs::path folder, std::size_t capBytes)
    : DiskRasterCache(MakePosixStorage(), std::move(folder), capBytes) {}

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
  std::string scratch;
  RasterView view;
  if (!Load(key, scratch, &view)) return false;
  out->w = view.w;
  out->h = view.h;
  out->rgba.assign(view.rgba, view.rgba + static_cast<std::size_t>(view.w) * view.h * 4);
  return true;
}

bool DiskRasterCache::Load(const RasterKey& key, std::string& text, RasterView* out) {
  if (folder_.empty() || !storage_) return false;
  const std::string file = (folder_ / (key.Name() + kSuffix)).string();
  std::string error;
  // Not there (or not readable: made again, never drawn).
  if (!storage_->ReadFileInto(file, sizeof(Header) + cap_, text, &error)) return false;
  Header h{};
  bool sound = text.size() >= sizeof h;
  if (sound) std::memcpy(&h, text.data(), sizeof h);
  sound = sound && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.format == kFormat &&
          h.version == key.version && h.content == key.content && h.keyW == key.w &&
          h.keyH == key.h && h.w > 0 && h.h > 0 && h.w <= kMaxSide && h.h <= kMaxSide;
  const std::size_t bytes =
      sound ? static_cast<std::size_t>(h.w) * static_cast<std::size_t>(h.h) * 4 : 0;
  sound = sound && text.size() == sizeof h + bytes &&
          ContentHash(std::string_view(text).substr(sizeof h)) == h.checksum;
  if (!sound) {
    // Damaged or not ours: never drawn, and out of the way of the next store.
    storage_->RemoveCacheFile(file);
    return false;
  }
  *out = {h.w, h.h, reinterpret_cast<const std::uint8_t*>(text.data()) + sizeof h};
  // Touched, so trimming takes the entries not used for longest first.
  storage_->TouchCacheFile(file);
  return true;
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
