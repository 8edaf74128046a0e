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
  std::int32_t w, h;
  std::uint64_t checksum;  // ContentHash of the pixels
};
constexpr char kMagic[8] = {'P', 'V', 'R', 'A', 'S', 'T', 'E', 'R'};
constexpr std::uint32_t kFormat = 1;
constexpr int kMaxSide = 8192;
constexpr const char* kSuffix = ".raster";

}  // namespace

DiskRasterCache::DiskRasterCache(fs::path folder, std::size_t capBytes)
    : folder_(std::move(folder)), cap_(capBytes) {}

fs::path DiskRasterCache::DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "parvelo" / "rasters";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".cache" / "parvelo" / "rasters";
  return {};
}

bool DiskRasterCache::Load(const RasterKey& key, Raster* out) {
  if (folder_.empty()) return false;
  const fs::path file = folder_ / (key.Name() + kSuffix);
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  Header h{};
  in.read(reinterpret_cast<char*>(&h), sizeof h);
  bool sound = in.gcount() == static_cast<std::streamsize>(sizeof h) &&
               std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.format == kFormat &&
               h.version == key.version && h.content == key.content && h.w == key.w &&
               h.h == key.h && h.w > 0 && h.h > 0 && h.w <= kMaxSide && h.h <= kMaxSide;
  if (sound) {
    const std::size_t bytes = static_cast<std::size_t>(h.w) * static_cast<std::size_t>(h.h) * 4;
    out->rgba.resize(bytes);
    in.read(reinterpret_cast<char*>(out->rgba.data()), static_cast<std::streamsize>(bytes));
    sound = in.gcount() == static_cast<std::streamsize>(bytes) && in.peek() == EOF &&
            ContentHash({reinterpret_cast<const char*>(out->rgba.data()), bytes}) == h.checksum;
  }
  if (!sound) {
    // Damaged or not ours: never drawn, and out of the way of the next store.
    out->rgba.clear();
    std::error_code ec;
    fs::remove(file, ec);
    return false;
  }
  out->w = h.w;
  out->h = h.h;
  // Touched, so trimming takes the entries not used for longest first.
  std::error_code ec;
  fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
  return true;
}

void DiskRasterCache::Store(const RasterKey& key, const Raster& raster) {
  if (folder_.empty() || failed_ || raster.w <= 0 || raster.h <= 0 ||
      raster.rgba.size() != static_cast<std::size_t>(raster.w) * raster.h * 4 ||
      raster.rgba.size() > cap_)
    return;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path file = folder_ / (key.Name() + kSuffix);
  const fs::path temp = folder_ / ("." + key.Name() + "." + std::to_string(getpid()) + ".tmp");
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.format = kFormat;
  h.version = key.version;
  h.content = key.content;
  h.w = raster.w;
  h.h = raster.h;
  h.checksum = ContentHash({reinterpret_cast<const char*>(raster.rgba.data()), raster.rgba.size()});
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(raster.rgba.data()),
              static_cast<std::streamsize>(raster.rgba.size()));
    out.close();
    written = !out.fail();
  }
  if (written) fs::rename(temp, file, ec);
  if (!written || ec) {
    fs::remove(temp, ec);
    failed_ = true;
    log::Error("raster cache " + folder_.string() +
               ": cannot write; pictures are rasterised at every start");
    return;
  }
  Trim();
}

void DiskRasterCache::Trim() {
  struct Entry {
    fs::path path;
    fs::file_time_type time;
    std::uintmax_t size;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != kSuffix) continue;
    std::error_code e;
    Entry entry{p, fs::last_write_time(p, e), fs::file_size(p, e)};
    if (e) continue;
    total += entry.size;
    entries.push_back(std::move(entry));
  }
  if (total <= cap_) return;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.time < b.time; });
  for (const Entry& e : entries) {
    if (total <= cap_) break;
    std::error_code rm;
    if (fs::remove(e.path, rm)) total -= e.size;
  }
}

}  // namespace engine
