// The text cache: what the font engine told in one run, used by the next only
// when nothing it came from has changed.
#if PARVELO_HAVE_SDL

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "SdlImage.hpp"
#include "SdlTestWindow.hpp"
#include "SdlTextCache.hpp"
#include "engine/Storage.hpp"
#include "support/Files.hpp"
#include "support/HeadlessApp.hpp"

namespace fs = std::filesystem;
using engine::sdl::TextCache;
using testing_support::TempDir;

namespace {

using testing_support::KeepTime;
using testing_support::ReadAll;
using testing_support::WriteAll;

// Plays three runs over one folder for each case: the first fills and saves a cache, the second
// opens it after one change, and the third opens what the second saved. The `kept` flag says both
// what the second run must find and what must still be there in the third.
TEST(TextCache, EntriesAreUsedOnlyWhileTheFileAndEverythingItCameFromAreAsTheyWere) {
  struct Case {
    const char* name;
    // Runs between the first run's save and the second run's load, with the saved cache file and
    // the regular font.
    std::function<void(const fs::path& cacheFile, const fs::path& font)> change;
    bool kept;
    const char* build = "build 1";
    bool withBold = false;
  };
  const Case cases[] = {
      {"unchanged", [](auto&, auto&) {}, true},
      {"font touched, same bytes",
       [](auto&, const fs::path& font) {
         // The time moves by an hour and the bytes stay, so a newer time by itself must not cost
         // the entries.
         fs::last_write_time(font, fs::last_write_time(font) + std::chrono::hours(1));
       },
       true},
      {"font copied over by the same bytes",
       [](auto&, const fs::path& font) {
         // The bytes are read before the remove; the write then makes a new file under the old
         // name.
         const std::string bytes = ReadAll(font);
         fs::remove(font);
         WriteAll(font, bytes);
       },
       true},
      {"font changed, size and time kept",
       [](auto&, const fs::path& font) {
         // Taken before the write, which would give the font a new time.
         struct stat was {};
         ASSERT_EQ(stat(font.c_str(), &was), 0);
         std::string bytes = ReadAll(font);
         // In 20006 bytes this is index 10003, an 'f' that turns into a 'g'. Size and time will
         // match the first run, so the difference shows in the content alone.
         bytes[bytes.size() / 2] ^= 1;
         WriteAll(font, bytes);
         KeepTime(font, was);
       },
       false},
      {"font gone", [](auto&, const fs::path& font) { fs::remove(font); }, false},
      {"another build", [](auto&, auto&) {}, false, "build 2"},
      {"a bold font now", [](auto&, auto&) {}, false, "build 1", true},
      {"a byte of an entry damaged",
       [](const fs::path& file, auto&) {
         std::string text = ReadAll(file);
         // Flips one bit and keeps the length, so a size check would not notice.
         text[text.size() - 3] ^= 0x20;
         WriteAll(file, text);
       },
       false},
      {"cut short",
       [](const fs::path& file, auto&) {
         std::string text = ReadAll(file);
         WriteAll(file, text.substr(0, text.size() - 5));
       },
       false},
      {"not ours", [](const fs::path& file, auto&) { WriteAll(file, "PVRASTER and more"); }, false},
      {"empty", [](const fs::path& file, auto&) { WriteAll(file, ""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case: a cache left by the case before would make the first Load
    // succeed.
    TempDir dir;
    const fs::path font = dir.Path() / "face.ttf", bold = dir.Path() / "bold.ttf";
    WriteAll(font, std::string(20000, 'f') + "glyphs");
    WriteAll(bold, "bold glyphs");
    std::shared_ptr<engine::Storage> storage = engine::MakePosixStorage();
    {
      // The empty path stands for no bold font. The second run passes the same unless `withBold`
      // is set.
      TextCache first(storage, dir.Path(), {font, {}}, "build 1");
      EXPECT_FALSE(first.Load());
      first.Put("w24r|Parcel", "1234");
      first.Put("l24r0|派送", std::string(3000, '\x7f'));
      ASSERT_TRUE(first.Save());
    }
    const fs::path file = dir.Path() / TextCache::kFileName;
    c.change(file, font);
    TextCache next(storage, dir.Path(), {font, c.withBold ? bold : fs::path()}, c.build);
    EXPECT_EQ(next.Load(), c.kept);
    const std::string* hit = next.Find("l24r0|派送");
    EXPECT_EQ(hit != nullptr, c.kept);
    if (hit) {
      EXPECT_EQ(*hit, std::string(3000, '\x7f'));
    }
    // With the font gone the case ends here, as the rounds below need it on disk.
    if (!fs::exists(font)) continue;
    // What was not used is replaced by what this run adds.
    next.Put("w24r|Stage", "5678");
    ASSERT_TRUE(next.Save());
    TextCache third(storage, dir.Path(), {font, c.withBold ? bold : fs::path()}, c.build);
    EXPECT_TRUE(third.Load());
    EXPECT_NE(third.Find("w24r|Stage"), nullptr);
    // A save writes the entries that were loaded along with the new one. After a refused load the
    // old entry must be gone, not come back from the old file.
    EXPECT_EQ(third.Find("w24r|Parcel") != nullptr, c.kept);
  }
}

// Text of many kinds, as the game draws it; the frame read back.
engine::sdl::Image DrawText(const fs::path& cacheFolder, engine::SdlRenderer::CacheStats* stats) {
  auto config = sdl_testing::OffscreenConfig(270, 480);
  config.textCacheFolder = cacheFolder;
  auto window = sdl_testing::OpenWindow(config);
  // OpenWindow has already recorded the failure; the empty picture lets the caller stop.
  if (!window) return {};
  window->UseStorage(engine::MakePosixStorage());  // as an application hands it its own
  auto& r = window->Sdl();
  r.BeginFrame(engine::Color{0.95f, 0.93f, 0.88f, 1});
  struct {
    const char* text;
    float size, outline, spacing;
    bool bold, wrap;
  } cases[] = {{"开始派送", 30, 0, 0, true, false},
               {"Parcel 12", 22, 2, 0, false, false},
               {"第 3 章 Chapter three of the map", 16, 0, 0, false, true},
               {"金币 250", 20, 1, 3, true, false},
               {"Spaced", 18, 0, 2.5f, false, false}};
  // The boxes are 50 high and start 80 apart, from 420 down to 100, so they don't overlap and stay
  // inside the 480 of the window.
  float y = 420;
  for (const auto& c : cases) {
    engine::TextDraw d;
    d.text = c.text;
    d.box = {10, y, 160, 50};
    d.style.size = c.size;
    d.style.bold = c.bold;
    d.style.wrap = c.wrap;
    d.style.letterSpacing = c.spacing;
    d.style.color = engine::Color{0.2f, 0.3f, 0.6f, 0.9f};
    d.style.outline = engine::Color{1, 1, 1, 1};
    d.style.outlineWidth = c.outline;
    // Of the five texts, "Parcel 12" alone meets this: the others are bold, wrapped or spaced. It
    // gets five offsets for its nine characters.
    if (c.spacing == 0 && !c.wrap && !c.bold) d.charOffsets = {0, 1.5f, -2, 0, 3};
    r.DrawText(d);
    y -= 80;
  }
  r.EndFrame();
  window->Present();
  // The picture goes to a folder of its own, apart from the cache folder.
  TempDir dir;
  EXPECT_TRUE(r.SaveScreenshot(dir.Path() / "text.png"));
  *stats = r.Stats();
  std::string error;
  auto img = engine::sdl::ReadImage(dir.Path() / "text.png", &error);
  EXPECT_TRUE(img) << error;
  return img ? *img : engine::sdl::Image{};
}

TEST(TextCache, TextDrawnFromTheCacheMatchesTextDrawnAfreshAndOpensNoFace) {
  TempDir cache;
  engine::SdlRenderer::CacheStats stats;
  const auto fresh = DrawText({}, &stats);
  // Two failed drawings would both be empty and compare equal, so the test stops here without a
  // picture to compare with.
  ASSERT_FALSE(fresh.rgba.empty());
  EXPECT_GT(stats.fonts, 0u);

  EXPECT_TRUE(DrawText(cache.Path(), &stats).rgba == fresh.rgba);  // fills the cache
  ASSERT_TRUE(fs::exists(cache.Path() / TextCache::kFileName));
  // The second run over the filled folder must give the same pixels with no font opened.
  EXPECT_TRUE(DrawText(cache.Path(), &stats).rgba == fresh.rgba);
  EXPECT_EQ(stats.fonts, 0u);

  // A damaged cache is not used: the text is drawn by the font engine, and the
  // file made again.
  const fs::path file = cache.Path() / TextCache::kFileName;
  std::string text = ReadAll(file);
  // Changes the middle byte and keeps the length.
  text[text.size() / 2] ^= 0x55;
  WriteAll(file, text);
  EXPECT_TRUE(DrawText(cache.Path(), &stats).rgba == fresh.rgba);
  EXPECT_GT(stats.fonts, 0u);
  // Repeats the draw to show that the run before put a good file in place of the damaged one.
  EXPECT_TRUE(DrawText(cache.Path(), &stats).rgba == fresh.rgba);
  EXPECT_EQ(stats.fonts, 0u);
}

}  // namespace

#endif
