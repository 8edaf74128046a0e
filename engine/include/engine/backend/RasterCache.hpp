// Rasters of vector pictures kept between runs, so a start does not rasterise
// again what an earlier one already did.
//
// A raster is keyed by the picture file's content hash, the raster size and
// the version of the backend's rasteriser: a changed file, another size or a
// new rasteriser simply miss. An entry that is damaged, cut short or made
// for another key is ignored (and replaced by the next store), never drawn.
//
// A backend takes any RasterCache: the desktop keeps rasters in files under the
// user's cache folder (a browser's files would go with the page: it keeps none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Storage;

struct RasterKey {
  std::uint64_t content = 0;  // ContentHash of the picture's file
  int w = 0, h = 0;           // raster size in pixels
  std::uint32_t version = 0;  // the rasteriser's version
  bool operator<(const RasterKey& o) const;
  bool operator==(const RasterKey&) const = default;
  // A file name for the entry (hex digits, no extension).
  std::string Name() const;
};

// Straight (not premultiplied) RGBA bytes, rows top first, w * 4 bytes a row.
struct Raster {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
};

// What loading a raster into the caller's memory tells about it (see RasterCache::LoadInto).
struct RasterFacts {
  int w = 0, h = 0;
  bool opaque = false;  // every pixel's alpha is 255
};

// A 64-bit hash of bytes (not for security: for telling contents apart and
// noticing damage).
std::uint64_t ContentHash(std::string_view bytes);
// ContentHash of RGBA pixels (a multiple of four bytes), telling on the way whether
// every alpha is 255.
std::uint64_t PixelHash(const std::uint8_t* rgba, std::size_t bytes, bool* opaque);

class RasterCache {
 public:
  virtual ~RasterCache() = default;
  // The raster stored under `key`; false on a miss or a damaged entry.
  virtual bool Load(const RasterKey& key, Raster* out) = 0;
  // As Load, with the pixels written straight into memory the caller gives once the
  // raster's size is known (a texture's own, say): `place(w, h)` returns room for w * h * 4
  // bytes, rows w * 4 bytes apart, or nullptr to give up. That memory holds the raster
  // only when true comes back. By default Load's raster is copied in.
  using PlaceRaster = std::function<std::uint8_t*(int w, int h)>;
  virtual bool LoadInto(const RasterKey& key, const PlaceRaster& place, RasterFacts* facts);
  // Keeps `raster` under `key` (best effort: a cache that cannot write stays
  // silent after logging once). The oldest entries go once over the cap.
  virtual void Store(const RasterKey& key, const Raster& raster) = 0;
};

// In memory, for one run (the browser build, tests).
class MemoryRasterCache final : public RasterCache {
 public:
  explicit MemoryRasterCache(std::size_t capBytes = 32u << 20) : cap_(capBytes) {}
  bool Load(const RasterKey& key, Raster* out) override;
  void Store(const RasterKey& key, const Raster& raster) override;
  std::size_t Bytes() const { return bytes_; }

 private:
  std::size_t cap_, bytes_ = 0;
  std::list<RasterKey> order_;  // oldest first
  std::map<RasterKey, Raster> rasters_;
};

// One file per raster in a folder of a Storage (engine/Storage.hpp), written as
// cache files: whole or not at all, without waiting for the disk. Loading checks
// the header, the size and a checksum of the pixels.
class DiskRasterCache final : public RasterCache {
 public:
  DiskRasterCache(std::shared_ptr<Storage> storage, std::filesystem::path folder,
                  std::size_t capBytes = 64u << 20);
  // $XDG_CACHE_HOME/parvelo/rasters, else ~/.cache/parvelo/rasters; empty when
  // neither can be told.
  static std::filesystem::path DefaultFolder();
  bool Load(const RasterKey& key, Raster* out) override;
  bool LoadInto(const RasterKey& key, const PlaceRaster& place, RasterFacts* facts) override;
  void Store(const RasterKey& key, const Raster& raster) override;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  // Removes the entries used longest ago while the folder holds more than the cap.
  void Trim();
  std::shared_ptr<Storage> storage_;
  std::filesystem::path folder_;
  std::size_t cap_;
  bool failed_ = false;  // a write failed: told once, then stores are skipped
};

}  // namespace engine
