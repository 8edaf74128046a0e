// Rasters kept between runs: found again by their key, never trusted when
// damaged, bounded in size; and the desktop renderer draws the same from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Storage.hpp"
#include "engine/backend/RasterCache.hpp"
#include "support/HeadlessApp.hpp"

namespace fs = std::filesystem;
using engine::DiskRasterCache;
using engine::Raster;
using engine::RasterKey;
using testing_support::TempDir;

namespace {

// Stores rasters under a key, reads them back through the same or another cache object, and checks
// pixels, size and what is left in the storage. The disk cache runs over real files in a temporary
// folder or over MemoryStorage, so a test can damage, age or count entries behind its back.
// Pattern gives a picture that can be rebuilt from its size and seed for comparison. The tests
// under PARVELO_HAVE_SDL put a cache behind the desktop renderer and look at what it draws and
// keeps.
Raster Pattern(int w, int h, std::uint8_t seed) {
  Raster r{w, h, {}};
  // Four bytes a pixel; the cast comes first so that the product is worked out in size_t. The loop
  // then cuts i * 7 + seed to a byte, so with seed 3 the bytes run 3, 10, 17 and so on, and two
  // seeds give different bytes at every place.
  r.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < r.rgba.size(); ++i)
    r.rgba[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return r;
}

const RasterKey kKey{0x1234abcdull, 16, 8, 7};

std::shared_ptr<engine::Storage> Posix() {
  return engine::MakePosixStorage();
}

// Has to follow the file naming of DiskRasterCache, as the tests use it to find, damage and age
// entries.
fs::path EntryOf(const fs::path& folder, const RasterKey& key) {
  return folder / (key.Name() + ".raster");
}

}  // namespace

TEST(RasterCache, AStoredRasterIsFoundAgainByALaterRunOnlyUnderItsOwnKey) {
  TempDir dir;
  const Raster stored = Pattern(16, 8, 3);
  // This cache object is gone at the end of the statement, so the one below can know the raster
  // only from the folder.
  DiskRasterCache(Posix(), dir.Path() / "rasters").Store(kKey, stored);

  DiskRasterCache later(Posix(), dir.Path() / "rasters");
  Raster got;
  ASSERT_TRUE(later.Load(kKey, &got));
  EXPECT_EQ(got.w, 16);
  EXPECT_EQ(got.h, 8);
  EXPECT_EQ(got.rgba, stored.rgba);
  // Each key differs from the stored one in one part: content, size or version.
  for (RasterKey other : {RasterKey{kKey.content + 1, 16, 8, 7}, RasterKey{kKey.content, 32, 16, 7},
                          RasterKey{kKey.content, 16, 8, 8}})
    EXPECT_FALSE(later.Load(other, &got)) << other.Name();
}

TEST(RasterCache, ARasterOfAnotherSizeThanAskedIsFoundUnderTheSizeAsked) {
  // The rasteriser keeps a picture's aspect, so a raster may be a pixel short.
  TempDir dir;
  // 7 rows where the key asks for 8: the entry must carry its real size, since going by the key
  // would mean 512 bytes of pixels where there are 448.
  const Raster stored = Pattern(16, 7, 5);
  DiskRasterCache(Posix(), dir.Path() / "rasters").Store(kKey, stored);
  Raster got;
  ASSERT_TRUE(DiskRasterCache(Posix(), dir.Path() / "rasters").Load(kKey, &got));
  EXPECT_EQ(got.h, 7);
  EXPECT_EQ(got.rgba, stored.rgba);
}

// A store that keeps its files in memory, as a browser's does, and writes
// cache files without flushing: the cache goes through it alone.
class MemoryStorage : public engine::Storage {
 public:
  std::map<std::string, std::string> files;
  int cacheWrites = 0, durableWrites = 0;
  std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes,
                                      std::string* error) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    if (it->second.size() > maxBytes) {
      *error = "too large";
      return std::nullopt;
    }
    return it->second;
  }
  std::optional<std::string> MoveAside(const std::string&, std::string*) override {
    return std::nullopt;
  }
  std::optional<std::string> CopyAside(const std::string&, std::string*) override {
    return std::nullopt;
  }
  bool MakeFolder(const std::string&, std::string*) override { return true; }
  // Lists only files directly in `dir`, each with its size and the moment of its last use, from
  // which the oldest can be told.
  std::vector<CacheEntry> ListCacheFiles(const std::string& dir) override {
    std::vector<CacheEntry> out;
    for (auto& [path, text] : files)
      if (fs::path(path).parent_path() == fs::path(dir))
        out.push_back({fs::path(path).filename().string(), text.size(), used[path]});
    return out;
  }
  // A counter stands in for the time, so two uses do not share a moment and the order of eviction
  // is certain.
  void TouchCacheFile(const std::string& path) override { used[path] = ++clock; }
  bool RemoveCacheFile(const std::string& path) override {
    files.erase(path);
    return true;
  }

 protected:
  bool Write(const std::string& dir, const std::string& name, std::string_view text,
             std::string*) override {
    ++durableWrites;
    return Put(dir + "/" + name, text);
  }
  bool WriteCache(const std::string& dir, const std::string& name, std::string_view text,
                  std::string*) override {
    ++cacheWrites;
    return Put(dir + "/" + name, text);
  }

 private:
  bool Put(const std::string& path, std::string_view text) {
    files[path] = std::string(text);
    used[path] = ++clock;
    return true;
  }
  std::map<std::string, std::int64_t> used;
  std::int64_t clock = 0;
};

TEST(RasterCache, RastersAreKeptThroughTheGivenStorage) {
  auto storage = std::make_shared<MemoryStorage>();
  const std::size_t entry = 16 * 8 * 4;
  // Room for 1024 bytes of pixels and 200 for headers. Three entries need at least 1536, so the
  // third store has to push out the first.
  DiskRasterCache cache(storage, "cache/rasters", entry * 2 + 200);
  auto key = [](int i) { return RasterKey{static_cast<std::uint64_t>(100 + i), 16, 8, 1}; };
  for (int i = 0; i < 3; ++i) cache.Store(key(i), Pattern(16, 8, static_cast<std::uint8_t>(i)));
  EXPECT_EQ(storage->cacheWrites, 3);
  EXPECT_EQ(storage->durableWrites, 0) << "a cache need not wait for the disk";
  EXPECT_EQ(storage->files.size(), 2u) << "the oldest went over the cap";
  Raster got;
  EXPECT_FALSE(cache.Load(key(0), &got));
  ASSERT_TRUE(cache.Load(key(2), &got));
  EXPECT_EQ(got.rgba, Pattern(16, 8, 2).rgba);
  storage->files.begin()->second[40] ^= 1;  // damage one
  // The map is sorted by path, so the test does not know which of the two keys was damaged; adding
  // the results asks that exactly one still loads.
  EXPECT_EQ(cache.Load(key(1), &got) + cache.Load(key(2), &got), 1);
  EXPECT_EQ(storage->files.size(), 1u) << "the damaged one was removed";

  // A store that keeps no cache files (the default calls) only means no cache.
  struct Keeps : engine::Storage {
    std::optional<std::string> ReadFile(const std::string&, std::size_t, std::string*) override {
      return std::nullopt;
    }
    std::optional<std::string> MoveAside(const std::string&, std::string*) override {
      return std::nullopt;
    }
    std::optional<std::string> CopyAside(const std::string&, std::string*) override {
      return std::nullopt;
    }
    bool MakeFolder(const std::string&, std::string*) override { return true; }
    bool Write(const std::string&, const std::string&, std::string_view, std::string*) override {
      return true;
    }
  };
  DiskRasterCache nowhere(std::make_shared<Keeps>(), "rasters");
  nowhere.Store(kKey, Pattern(16, 8, 1));
  EXPECT_FALSE(nowhere.Load(kKey, &got));
}

TEST(RasterCache, ADamagedEntryIsIgnoredAndReplaced) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& entry, const fs::path& folder)> damage;
  };
  const std::vector<Case> cases = {
      {"cut short",
       [](const fs::path& e, const fs::path&) { fs::resize_file(e, fs::file_size(e) - 5); }},
      {"cut inside the header", [](const fs::path& e, const fs::path&) { fs::resize_file(e, 10); }},
      {"empty", [](const fs::path& e, const fs::path&) { fs::resize_file(e, 0); }},
      {"a pixel changed",
       [](const fs::path& e, const fs::path&) {
         // Opened for reading as well as writing, because std::ios::out alone would empty the file
         // first.
         std::fstream f(e, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(-3, std::ios::end);
         // The pixels end the file, so this hits byte 509 of the pattern, which is 509 * 7 + 3 cut
         // to 0xEE; 0x55 is therefore a real change.
         f.put('\x55');
       }},
      {"an entry of the format before (format 4, which kept more)",
       [](const fs::path& e, const fs::path&) {
         std::fstream f(e, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(8);  // the format, after the magic
         f.put('\x04');
       }},
      {"bytes after the pixels",
       [](const fs::path& e, const fs::path&) { std::ofstream(e, std::ios::app) << "x"; }},
      {"another key's entry under this name",
       [](const fs::path& e, const fs::path& folder) {
         // A whole and valid entry, but moved to the name of kKey. Only a key kept inside the
         // entry and compared on loading can show that it does not belong there.
         RasterKey other{kKey.content, 16, 8, kKey.version + 1};
         DiskRasterCache(Posix(), folder).Store(other, Pattern(16, 8, 9));
         fs::rename(EntryOf(folder, other), e);
       }},
      {"not a raster at all",
       [](const fs::path& e, const fs::path&) { std::ofstream(e, std::ios::trunc) << "<svg/>"; }},
  };
  // The same course for each damage: the load fails, leaves the raster empty and removes the file,
  // and a new store under the key works again. The new picture has seed 4 instead of 3, so the old
  // pixels could not pass for it.
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path folder = dir.Path() / "rasters";
    DiskRasterCache cache(Posix(), folder);
    cache.Store(kKey, Pattern(16, 8, 3));
    c.damage(EntryOf(folder, kKey), folder);
    Raster got;
    EXPECT_FALSE(cache.Load(kKey, &got)) << c.what;
    EXPECT_TRUE(got.rgba.empty()) << c.what;
    EXPECT_FALSE(fs::exists(EntryOf(folder, kKey))) << c.what << ": left in the way";
    const Raster fresh = Pattern(16, 8, 4);
    cache.Store(kKey, fresh);
    ASSERT_TRUE(cache.Load(kKey, &got)) << c.what << ": replaced";
    EXPECT_EQ(got.rgba, fresh.rgba) << c.what;
  }
}

TEST(RasterCache, AnEntryGoesStraightIntoTheCallersMemoryAndNothingDamagedDoes) {
  TempDir dir;
  const fs::path folder = dir.Path() / "rasters";
  const RasterKey large{kKey.content, 32, 16, kKey.version};
  DiskRasterCache cache(Posix(), folder);
  Raster opaque = Pattern(16, 8, 6);
  for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  cache.Store(large, Pattern(32, 16, 5));
  cache.Store(kKey, opaque);

  // 2048 bytes for the larger raster and 4 more that must keep 0xEE, which would show a write past
  // the end.
  std::vector<std::uint8_t> memory(32 * 16 * 4 + 4, 0xEE);
  std::vector<std::pair<int, int>> asked;
  // Records the size the cache asks room for and hands out the same memory each time, so a later
  // load overwrites an earlier one.
  auto into = [&](int w, int h) {
    asked.emplace_back(w, h);
    return memory.data();
  };
  auto held = [&](std::size_t bytes) {
    return std::vector<std::uint8_t>(memory.begin(), memory.begin() + bytes);
  };
  engine::RasterFacts facts;
  ASSERT_TRUE(cache.LoadInto(large, into, &facts));
  EXPECT_EQ(asked.back(), std::make_pair(32, 16));
  EXPECT_EQ(facts.w, 32);
  EXPECT_EQ(facts.h, 16);
  EXPECT_FALSE(facts.opaque);
  EXPECT_EQ(held(32 * 16 * 4), Pattern(32, 16, 5).rgba);
  EXPECT_EQ(memory.back(), 0xEE) << "nothing written past the raster";
  ASSERT_TRUE(cache.LoadInto(kKey, into, &facts));
  EXPECT_TRUE(facts.opaque);
  EXPECT_EQ(held(16 * 8 * 4), opaque.rgba);

  // A caller that gives no room gets nothing, and the entry stays for later.
  EXPECT_FALSE(cache.LoadInto(
      kKey, [](int, int) { return nullptr; }, &facts));
  // Giving no room is the caller's choice and no sign of damage, so the file must not be removed
  // as a damaged one is.
  EXPECT_TRUE(fs::exists(EntryOf(folder, kKey)));
  {
    std::fstream f(EntryOf(folder, large), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-1, std::ios::end);
    f.put('\x01');
  }
  EXPECT_FALSE(cache.LoadInto(large, into, &facts)) << "a changed pixel";
  EXPECT_FALSE(fs::exists(EntryOf(folder, large)));
}

TEST(RasterCache, PixelHashTellsOpaquePicturesAndMatchesTheContentHash) {
  struct Case {
    std::vector<std::uint8_t> rgba;
    bool opaque;
  };
  std::vector<std::uint8_t> nine(9 * 4, 255);  // an odd count: a pixel past the last word
  std::vector<std::uint8_t> lastSeeThrough = nine;
  lastSeeThrough.back() = 254;
  std::vector<std::uint8_t> firstSeeThrough = nine;
  firstSeeThrough[3] = 0;
  std::vector<std::uint8_t> colourNotAlpha = nine;
  colourNotAlpha[0] = colourNotAlpha[33] = 0;
  for (const Case& c : {Case{nine, true}, Case{lastSeeThrough, false}, Case{firstSeeThrough, false},
                        Case{colourNotAlpha, true}, Case{{}, true}}) {
    // Starts from the wrong answer, so the check also fails if PixelHash leaves the flag unset.
    // The empty picture counts as opaque.
    bool opaque = !c.opaque;
    const std::uint64_t h = engine::PixelHash(c.rgba.data(), c.rgba.size(), &opaque);
    EXPECT_EQ(opaque, c.opaque) << c.rgba.size();
    EXPECT_EQ(h,
              engine::ContentHash({reinterpret_cast<const char*>(c.rgba.data()), c.rgba.size()}));
  }
  // Every byte counts, in whichever lane or tail it falls.
  const std::string bytes(101, 'x');
  const std::uint64_t whole = engine::ContentHash(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string changed = bytes;
    changed[i] ^= 1;
    EXPECT_NE(engine::ContentHash(changed), whole) << "byte " << i;
  }
  // All bytes are the same, so only the length tells these 100 from the 101.
  EXPECT_NE(engine::ContentHash(bytes.substr(1)), whole);
}

TEST(RasterCache, TheOldestUnusedEntriesGoOnceOverTheCap) {
  TempDir dir;
  const fs::path folder = dir.Path() / "rasters";
  const std::size_t entry = 16 * 8 * 4;
  DiskRasterCache cache(Posix(), folder, entry * 3 + 200);  // three entries with their headers
  auto key = [](int i) { return RasterKey{static_cast<std::uint64_t>(100 + i), 16, 8, 1}; };
  Raster got;
  // The ages are 100, 99 and 98 seconds. Loading entry 0 afterwards makes it the newest, so when
  // the fourth store goes over the cap of 1736 bytes it is entry 1 that leaves.
  for (int i = 0; i < 3; ++i) {
    cache.Store(key(i), Pattern(16, 8, static_cast<std::uint8_t>(i)));
    // Older by whole seconds, whatever the file system's time resolution.
    fs::last_write_time(EntryOf(folder, key(i)),
                        fs::file_time_type::clock::now() - std::chrono::seconds(100 - i));
  }
  ASSERT_TRUE(cache.Load(key(0), &got));  // used now: the newest
  cache.Store(key(3), Pattern(16, 8, 3));
  EXPECT_TRUE(cache.Load(key(0), &got));
  EXPECT_FALSE(cache.Load(key(1), &got)) << "the one not used for longest";
  EXPECT_TRUE(cache.Load(key(2), &got));
  EXPECT_TRUE(cache.Load(key(3), &got));
  // A raster larger than the whole cap is not kept at all.
  cache.Store(RasterKey{999, 64, 64, 1}, Pattern(64, 64, 1));
  // 64 * 64 * 4 is 16384 bytes against a cap of 1736. Making room for it would have pushed out
  // everything else, yet entry 3 must still be there.
  EXPECT_FALSE(cache.Load(RasterKey{999, 64, 64, 1}, &got));
  EXPECT_TRUE(cache.Load(key(3), &got));
}

TEST(RasterCache, AFolderThatCannotBeWrittenOnlyMeansNoCache) {
  TempDir dir;
  const fs::path blocked = dir.Path() / "file";
  std::ofstream(blocked) << "in the way";
  // The parent is a plain file, so the folder cannot be made, and the second store below must
  // return as quietly as the first.
  DiskRasterCache cache(Posix(), blocked / "rasters");
  cache.Store(kKey, Pattern(16, 8, 1));
  cache.Store(kKey, Pattern(16, 8, 1));
  Raster got;
  EXPECT_FALSE(cache.Load(kKey, &got));
}

TEST(RasterCache, TheUsersCacheFolderComesFromTheEnvironment) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // Copied at once, because setenv and unsetenv may make the pointers from getenv invalid.
  const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
  setenv("HOME", "/home/player", 1);
  setenv("XDG_CACHE_HOME", "/var/cache/player", 1);
  EXPECT_EQ(DiskRasterCache::DefaultFolder(), fs::path("/var/cache/player/parvelo/rasters"));
  setenv("XDG_CACHE_HOME", "relative/not/allowed", 1);
  // A relative path is passed over as if the variable were not set, and the folder falls back to
  // .cache under the home folder.
  EXPECT_EQ(DiskRasterCache::DefaultFolder(), fs::path("/home/player/.cache/parvelo/rasters"));
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(DiskRasterCache::DefaultFolder(), fs::path("/home/player/.cache/parvelo/rasters"));
  unsetenv("HOME");
  EXPECT_TRUE(DiskRasterCache::DefaultFolder().empty());
  // The environment belongs to the whole process, so later tests would see the changes. A variable
  // that was unset before has been unset again above and needs nothing.
  if (xdg) setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

TEST(RasterCache, MemoryCacheKeepsTheNewestWithinItsCap) {
  const std::size_t entry = 16 * 8 * 4;
  // No allowance for headers here: Bytes() counts pixels alone, so two entries fill the cap of
  // 1024 exactly and the third pushes out the first.
  engine::MemoryRasterCache cache(entry * 2);
  Raster got;
  cache.Store({1, 16, 8, 1}, Pattern(16, 8, 1));
  cache.Store({2, 16, 8, 1}, Pattern(16, 8, 2));
  cache.Store({3, 16, 8, 1}, Pattern(16, 8, 3));
  EXPECT_FALSE(cache.Load({1, 16, 8, 1}, &got));
  ASSERT_TRUE(cache.Load({3, 16, 8, 1}, &got));
  EXPECT_EQ(got.rgba, Pattern(16, 8, 3).rgba);
  EXPECT_EQ(cache.Bytes(), entry * 2);
}

#if PARVELO_HAVE_SDL

#include "DrawTestKit.hpp"
#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "engine/Application.hpp"
#include "engine/Resources.hpp"

namespace {

// Counts what the renderer asks of the cache it was given.
class CountingCache final : public engine::RasterCache {
 public:
  bool Load(const RasterKey& key, Raster* out) override {
    bool hit = inner.Load(key, out);
    (hit ? hits : misses)++;
    return hit;
  }
  void Store(const RasterKey& key, const Raster& raster) override {
    ++stores;
    inner.Store(key, raster);
  }
  engine::MemoryRasterCache inner;
  int hits = 0, misses = 0, stores = 0;
};

// Two vector pictures drawn once, one of them also greyed at another size, as a
// screenshot.
std::vector<std::uint8_t> DrawPictures(std::shared_ptr<engine::RasterCache> cache,
                                       const fs::path& shot) {
  auto config = sdl_testing::OffscreenConfig(180, 320);
  auto window = sdl_testing::OpenWindow(config);
  // An empty result stands for failure at this and the later steps. The caller has to rule it out
  // before comparing pictures, since two failures would be equal.
  if (!window) return {};
  window->Sdl().SetRasterCache(std::move(cache));
  engine::ResourceStore store{testing_support::Fixtures() / "sdl"};
  auto rounded = store.Load<engine::Sprite>("rounded");
  auto circle = store.Load<engine::Sprite>("circle");
  if (!rounded || !circle) return {};
  auto& r = window->Sdl();
  r.BeginFrame(engine::Color::White());
  auto a = draw_testing::Quad(10, 200, 150, 90, engine::Color::White());
  // The draw holds plain pointers, so `rounded`, `circle` and `grey` have to live until the frame
  // is done.
  a.sprite = rounded.get();
  auto b = draw_testing::Quad(40, 40, 100, 100, {1, 0.8f, 0.3f, 1});
  b.sprite = circle.get();
  engine::Material grey;
  grey.shader = "grey";
  // The circle again, at 60 instead of 100, so it needs a raster of its own: three pictures to
  // look up from two sprites.
  auto c = draw_testing::Quad(100, 120, 60, 60, engine::Color::White());
  c.sprite = circle.get();
  c.material = &grey;  // greyed after it is taken from the cache
  r.DrawSprite(a);
  r.DrawSprite(b);
  r.DrawSprite(c);
  r.EndFrame();
  r.Present();
  if (!r.SaveScreenshot(shot)) return {};
  auto img = engine::sdl::ReadImage(shot);
  return img ? img->rgba : std::vector<std::uint8_t>{};
}

}  // namespace

TEST(RasterCache, TheRendererDrawsTheSamePixelsFromKeptRasters) {
  TempDir dir;
  auto cache = std::make_shared<CountingCache>();
  const auto fresh = DrawPictures(cache, dir.Path() / "fresh.png");
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(cache->misses, 3);
  EXPECT_EQ(cache->stores, 3);
  // Each call opens a new window, so the cache object is what carries the rasters from one run to
  // the next.
  const auto kept = DrawPictures(cache, dir.Path() / "kept.png");  // a later run
  EXPECT_EQ(cache->hits, 3) << "every picture came from the cache";
  EXPECT_EQ(cache->stores, 3);
  EXPECT_TRUE(kept == fresh) << "the same pixels as rasterised anew";
  EXPECT_TRUE(DrawPictures(nullptr, dir.Path() / "none.png") == fresh) << "and as with no cache";
}

TEST(RasterCache, TheWindowKeepsRastersAndTextThroughTheApplicationsStorage) {
  auto config = sdl_testing::OffscreenConfig(180, 320);
  config.rasterCacheFolder = "cache/rasters";
  config.textCacheFolder = "cache";
  // Leaves its files here when the application that owns it closes.
  std::map<std::string, std::string> files;
  struct Owned final : MemoryStorage {
    std::map<std::string, std::string>* left = nullptr;
    // The application owns the storage and destroys it on closing, so the files are copied out in
    // the destructor, the last moment they exist.
    ~Owned() override { *left = this->files; }
  };
  auto owned = std::make_unique<Owned>();
  owned->left = &files;
  {
    auto window = sdl_testing::OpenWindow(config);
    ASSERT_TRUE(window);
    // Taken while `window` still owns the object; moving the pointer into the application does not
    // move the window itself, so the reference stays good.
    engine::SdlRenderer& r = window->Sdl();
    engine::Application app(std::move(window), {}, std::move(owned));
    engine::ResourceStore store{testing_support::Fixtures() / "sdl"};
    auto circle = store.Load<engine::Sprite>("circle");
    ASSERT_TRUE(circle);
    r.BeginFrame(engine::Color::White());
    auto quad = draw_testing::Quad(40, 40, 100, 100, engine::Color::White());
    quad.sprite = circle.get();
    r.DrawSprite(quad);
    engine::TextDraw text;
    text.text = "Parcel";
    text.box = {10, 200, 160, 50};
    text.style.size = 20;
    r.DrawText(text);
    r.EndFrame();
    r.Present();
  }  // the text cache is written as the window closes
  std::size_t rasters = 0;
  // `files` is filled only when the block above has ended, so these counts cannot move inside it.
  for (const auto& [path, bytes] : files)
    rasters += fs::path(path).parent_path() == "cache/rasters" && path.ends_with(".raster");
  EXPECT_EQ(rasters, 1u);
  EXPECT_EQ(files.count("cache/text.cache"), 1u);
}

#endif
