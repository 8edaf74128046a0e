// What the libraries loaded on demand told of themselves: told again by a later
// run only while every file they were loaded from, and where the loader looks,
// is as it was.
#if PARVELO_HAVE_SDL

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "SdlLibraryFacts.hpp"
#include "engine/Storage.hpp"
#include "support/Files.hpp"
#include "support/HeadlessApp.hpp"

namespace fs = std::filesystem;
using engine::sdl::LibraryFacts;
using testing_support::TempDir;

namespace {

using testing_support::KeepTime;
using testing_support::ReadAll;
using testing_support::WriteAll;

// Small text files in a temporary directory play the libraries here, and the tests check when a
// recorded version may be told again. One LibraryFacts object writes versions with Note, the test
// then changes something on disk or in the loader state, and a fresh object over the same
// directory answers through Told. The objects share nothing but the storage and the facts file, so
// what a later one tells must come from that file. Another test watches the file itself, to see
// when it is rewritten and what it drops. The last checks the loader state string, which the
// constructor takes as its third argument.
constexpr const char* kImages = "libpictures.so.2";
constexpr const char* kFonts = "libfonts.so.2";

TEST(LibraryFacts, AVersionIsToldOnlyWhileEveryFileOfItsLibraryAndTheLoaderAreAsTheyWere) {
  struct Case {
    const char* name;
    // What changes between the run that wrote the facts and the next one.
    std::function<void(const fs::path& facts, const fs::path& library, const fs::path& dependency)>
        change;
    bool told;                        // the picture library's version is told
    bool fontsTold;                   // and the font library's, whose files are untouched
    const char* loader = "loader 1";  // the next run's loader state
  };
  const Case cases[] = {
      {"unchanged", [](auto&, auto&, auto&) {}, true, true},
      {"library updated in place",
       [](auto&, const fs::path& library, auto&) { WriteAll(library, "code, version 2"); }, false,
       true},
      {"dependency changed, size and time kept",
       [](auto&, auto&, const fs::path& dependency) {
         // The times are read before the write so that KeepTime can put them back. Flipping the
         // lowest bit of the first byte turns "more code" into "lore code", the same length, so a
         // check of size and time alone would still tell the version.
         struct stat was {};
         // A failed ASSERT returns from this lambda only; the test case itself would go on with
         // the dependency unchanged.
         ASSERT_EQ(stat(dependency.c_str(), &was), 0);
         std::string bytes = ReadAll(dependency);
         bytes[0] ^= 1;
         WriteAll(dependency, bytes);
         KeepTime(dependency, was);
       },
       false, true},
      {"library replaced by a copy of itself",
       [](auto&, const fs::path& library, auto&) {
         // The bytes are taken before the removal, so the new file has equal content and still
         // counts as another file: equal bytes alone do not keep a version.
         const std::string bytes = ReadAll(library);
         fs::remove(library);
         WriteAll(library, bytes);
       },
       false, true},
      {"dependency gone", [](auto&, auto&, const fs::path& dependency) { fs::remove(dependency); },
       false, true},
      {"loader looks elsewhere", [](auto&, auto&, auto&) {}, false, false, "loader 2"},
      {"a byte of the facts damaged",
       [](const fs::path& facts, auto&, auto&) {
         std::string text = ReadAll(facts);
         // The word and its space are eight characters, so this flips one bit in the second
         // character after them. Both libraries are then expected to be forgotten, not just the
         // one whose entry was hit.
         text[text.find("version ") + 9] ^= 1;
         WriteAll(facts, text);
       },
       false, false},
      {"facts cut short",
       [](const fs::path& facts, auto&, auto&) {
         std::string text = ReadAll(facts);
         // With the last four bytes gone nothing is told, not even an entry that is still whole.
         WriteAll(facts, text.substr(0, text.size() - 4));
       },
       false, false},
      {"facts not ours",
       [](const fs::path& facts, auto&, auto&) { WriteAll(facts, "something else\n"); }, false,
       false},
      {"facts empty", [](const fs::path& facts, auto&, auto&) { WriteAll(facts, ""); }, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path library = dir.Path() / "libpictures.so", dependency = dir.Path() / "libdep.so",
                   fontLibrary = dir.Path() / "libfonts.so";
    WriteAll(library, "code, version 1");
    WriteAll(dependency, "more code");
    WriteAll(fontLibrary, "font code");
    std::shared_ptr<engine::Storage> storage = engine::MakePosixStorage();
    {
      LibraryFacts first(storage, dir.Path(), "loader 1");
      EXPECT_EQ(first.Told(kImages), nullptr);  // nothing kept yet
      ASSERT_TRUE(first.Note(kImages, "2.6.3", {library, dependency}));
      ASSERT_TRUE(first.Note(kFonts, "ttf 2.20.1; freetype 2.12.1", {fontLibrary}));
    }
    const fs::path facts = dir.Path() / LibraryFacts::kFileName;
    // Runs after the first object is gone and before the next is built, as a change between two
    // runs would.
    c.change(facts, library, dependency);
    LibraryFacts next(storage, dir.Path(), c.loader);
    const std::string* told = next.Told(kImages);
    // An EXPECT does not stop the test, so the pointer is tested again before it is read.
    EXPECT_EQ(told != nullptr, c.told);
    if (told) {
      EXPECT_EQ(*told, "2.6.3");
    }
    const std::string* fonts = next.Told(kFonts);
    EXPECT_EQ(fonts != nullptr, c.fontsTold);
    if (fonts) {
      EXPECT_EQ(*fonts, "ttf 2.20.1; freetype 2.12.1");
    }
    // Leaves the case where the dependency was removed: nothing is kept of a library with a
    // missing file, so a third run would have nothing to tell.
    if (!fs::exists(library) || !fs::exists(dependency)) continue;
    // The library loaded again tells its version anew, and the next run takes it.
    ASSERT_TRUE(next.Note(kImages, "2.6.4", {library, dependency}));
    // Takes the same loader state as the object that has just written, so in the "loader 2" case
    // the new facts hold under "loader 2".
    LibraryFacts third(storage, dir.Path(), c.loader);
    ASSERT_NE(third.Told(kImages), nullptr);
    EXPECT_EQ(*third.Told(kImages), "2.6.4");
  }
}

TEST(LibraryFacts, WhatIsNoNewsIsNotWrittenAndWhatNoLongerHoldsIsDropped) {
  TempDir dir;
  const fs::path a = dir.Path() / "liba.so", b = dir.Path() / "libb.so";
  WriteAll(a, "a");
  WriteAll(b, "b");
  std::shared_ptr<engine::Storage> storage = engine::MakePosixStorage();
  const fs::path facts = dir.Path() / LibraryFacts::kFileName;
  {
    LibraryFacts first(storage, dir.Path(), "loader");
    ASSERT_TRUE(first.Note("liba.so.1", "1.0.0", {a}));
    ASSERT_TRUE(first.Note("libb.so.1", "2.0.0", {b}));
  }
  struct stat written {};
  ASSERT_EQ(stat(facts.c_str(), &written), 0);
  {
    // The same library from the same files, telling the same: the file stays as it is.
    LibraryFacts again(storage, dir.Path(), "loader");
    ASSERT_TRUE(again.Note("liba.so.1", "1.0.0", {a}));
    struct stat now {};
    ASSERT_EQ(stat(facts.c_str(), &now), 0);
    // A file replaced by a new one would show another inode number.
    EXPECT_EQ(now.st_ino, written.st_ino);
  }
  WriteAll(b, "b, updated");
  {
    LibraryFacts next(storage, dir.Path(), "loader");
    // The changed version of liba forces a write, and that write leaves out libb, whose file has
    // changed since it was noted.
    ASSERT_TRUE(next.Note("liba.so.1", "1.0.1", {a}));
  }
  const std::string text = ReadAll(facts);
  EXPECT_NE(text.find("1.0.1"), std::string::npos);
  EXPECT_EQ(text.find("libb.so.1"), std::string::npos) << text;
  // Nothing is kept of a library whose files cannot be told.
  LibraryFacts last(storage, dir.Path(), "loader");
  // Note returns true here although nothing is kept, so its result does not say that a version was
  // recorded. The facts file keeps its text too.
  ASSERT_TRUE(last.Note("libc.so.1", "3.0.0", {dir.Path() / "missing.so"}));
  EXPECT_EQ(last.Told("libc.so.1"), nullptr);
  EXPECT_EQ(ReadAll(facts), text);
}

TEST(LibraryFacts, TheLoaderStateFollowsWhereTheLoaderLooks) {
  const char* had = std::getenv("LD_LIBRARY_PATH");
  // Copied at once, because setenv may invalidate the pointer getenv gave; afterwards that pointer
  // serves only to tell whether the variable was set.
  const std::string saved = had ? had : "";
  const std::string before = LibraryFacts::LoaderState();
  EXPECT_EQ(LibraryFacts::LoaderState(), before);
  ::setenv("LD_LIBRARY_PATH", (saved + ":/opt/other/lib").c_str(), 1);
  EXPECT_NE(LibraryFacts::LoaderState(), before);
  // A variable that was unset must be removed again, not left empty. The environment belongs to
  // the whole process, so later tests would see what stays behind.
  if (had)
    ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
  else
    ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(LibraryFacts::LoaderState(), before);
}

}  // namespace

#endif
