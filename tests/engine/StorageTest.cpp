// The POSIX storage: what it refuses to read or replace, and the hook after a write.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Storage.hpp"
#include "support/HeadlessApp.hpp"

namespace {

namespace fs = std::filesystem;

// Reads the whole file without going through the storage under test. A file that can't be opened
// gives an empty string.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the file or replaces its text. The stream is a temporary that closes at the end of the
// statement, so the text is on disk when this returns. A failure is not reported.
void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Gives each test an empty folder and a storage of its own. The fixture has the same name as the
// engine's class, which is why that one is written with its namespace here.
class Storage : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  std::unique_ptr<engine::Storage> storage = engine::MakePosixStorage();
  fs::path At(const std::string& name) const { return dir.Path() / name; }
};

TEST_F(Storage, ReadsRefuseWhatIsNotASmallRegularFileWithoutBlocking) {
  WriteText(At("ok.json"), "[1]");
  // One byte over the limit of 100 used below.
  WriteText(At("big.json"), std::string(101, 'x'));
  ASSERT_EQ(::mkfifo(At("pipe.json").c_str(), 0644), 0);  // no writer: a blocking open waits
  fs::create_directory(At("folder.json"));
  // This device gives bytes without end, so its kind has to be told before its content is read.
  fs::create_symlink("/dev/zero", At("zeros.json"));
  fs::create_symlink(At("ok.json"), At("link.json"));
  struct Case {
    const char* name;
    // No text with an empty error means the file is missing, which callers can tell from a file
    // that was refused.
    std::optional<std::string> text;
    std::string error;
  };
  const Case cases[] = {
      {"ok.json", "[1]", ""},
      {"link.json", "[1]", ""},  // a link to a regular file reads through
      {"missing.json", std::nullopt, ""},
      {"big.json", std::nullopt, "it is larger than 100 bytes"},
      {"pipe.json", std::nullopt, "it is a pipe, not a file"},
      {"zeros.json", std::nullopt, "it is a device, not a file"},
      {"folder.json", std::nullopt, "it is a folder, not a file"},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so that a read which leaves the error alone fails the check: success and
    // a missing file must both clear it.
    std::string error = "unchanged";
    EXPECT_EQ(storage->ReadFile(At(c.name).string(), 100, &error), c.text) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(Storage, OneTextServesReadsOfLongAndShortFilesInTheSameMemory) {
  WriteText(At("long.bin"), std::string(5000, 'a'));
  WriteText(At("short.bin"), "bc");
  WriteText(At("big.bin"), std::string(20000, 'd'));
  std::string text, error;
  ASSERT_TRUE(storage->ReadFileInto(At("long.bin").string(), 10000, text, &error)) << error;
  EXPECT_EQ(text, std::string(5000, 'a'));
  // Kept to compare addresses: if the next read replaced the buffer, data() would move.
  const char* memory = text.data();
  ASSERT_TRUE(storage->ReadFileInto(At("short.bin").string(), 10000, text, &error)) << error;
  EXPECT_EQ(text, "bc");
  EXPECT_EQ(text.data(), memory) << "read into the memory it held";
  EXPECT_FALSE(storage->ReadFileInto(At("big.bin").string(), 10000, text, &error));
  EXPECT_EQ(error, "it is larger than 10000 bytes");
  // The error still holds the "larger than" message here, and a missing file must clear it.
  EXPECT_FALSE(storage->ReadFileInto(At("missing.bin").string(), 10000, text, &error));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(storage->ReadFileInto(At("long.bin").string(), 10000, text, &error)) << error;
  EXPECT_EQ(text, std::string(5000, 'a')) << "after a failed read";
}

// The file is 14 bytes: a head of 4 and a rest of 10. The callback sees the head and the size of
// the rest, then returns the place for it, or null to decline.
TEST_F(Storage, ASplitReadPutsTheRestWhereTheHeadSays) {
  WriteText(At("entry.bin"), "HEADrest of it");
  WriteText(At("tiny.bin"), "HE");
  std::string head, error;
  // Exactly the ten bytes of "rest of it".
  std::string rest(10, '.');
  std::size_t told = 0;
  auto into = [&](std::string_view seen, std::size_t bytes) -> char* {
    // Noted before the decision, so that a declined read can be checked too.
    told = bytes;
    return seen == "HEAD" && bytes <= rest.size() ? rest.data() : nullptr;
  };
  ASSERT_TRUE(storage->ReadFileSplit(At("entry.bin").string(), 100, 4, head, into, &error));
  EXPECT_EQ(head, "HEAD");
  EXPECT_EQ(rest, "rest of it");
  struct Case {
    const char* name;
    std::size_t limit;
    const char* head;  // what the head held after
    const char* error;
  };
  for (const Case& c : {Case{"tiny.bin", 100, "HE", ""},  // shorter than a head: declined
                        Case{"entry.bin", 10, "", "it is larger than 10 bytes"},
                        Case{"missing.bin", 100, "", ""}}) {
    // Emptied so that "HEAD" from an earlier read can't pass for a result. With a limit of 10 the
    // 14 bytes are refused before the head is read, and it stays empty.
    head.clear();
    EXPECT_FALSE(storage->ReadFileSplit(At(c.name).string(), c.limit, 4, head, into, &error))
        << c.name;
    EXPECT_EQ(head, c.head) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  rest.assign(5, '.');  // too little room: declined after the head
  EXPECT_FALSE(storage->ReadFileSplit(At("entry.bin").string(), 100, 4, head, into, &error));
  EXPECT_EQ(told, 10u);
  // The dots are untouched: after a null from the callback nothing is written to the rest.
  EXPECT_EQ(rest, ".....");
}

TEST_F(Storage, AWriteReplacesOnlyARegularFileAndThenRunsTheHook) {
  std::vector<std::string> written;
  storage->OnWritten([&](const std::string& path) { written.push_back(path); });
  const std::string folder = dir.Path().string();
  std::string error;

  // The folder "sub" does not exist yet; the write has to make it.
  ASSERT_TRUE(storage->WriteFile(folder + "/sub", "new.json", "[1]", &error)) << error;
  ASSERT_TRUE(storage->WriteFile(folder + "/sub", "new.json", "[2]", &error)) << error;
  EXPECT_EQ(ReadText(At("sub/new.json")), "[2]");
  // The text goes through a temporary name beside the target, which must be gone after a good
  // write.
  EXPECT_FALSE(fs::exists(At("sub/new.json.tmp")));

  ASSERT_EQ(::mkfifo(At("pipe.json").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", At("null.json"));
  for (const char* name : {"pipe.json", "null.json"}) {
    EXPECT_FALSE(storage->WriteFile(folder, name, "[3]", &error)) << name;
    EXPECT_NE(error.find("it is a "), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(At("pipe.json")));
  // Looks at the link itself, not at the device behind it.
  EXPECT_TRUE(fs::is_symlink(At("null.json")));

  // The temporary name blocked by a folder: the old text stays, no hook runs.
  fs::create_directories(At("sub/new.json.tmp"));
  EXPECT_FALSE(storage->WriteFile(folder + "/sub", "new.json", "[4]", &error));
  EXPECT_NE(error.find("cannot open "), std::string::npos) << error;
  EXPECT_EQ(ReadText(At("sub/new.json")), "[2]");
  // Two good writes, two entries: the pipe, the device and the blocked write add none.
  EXPECT_EQ(written,
            (std::vector<std::string>{folder + "/sub/new.json", folder + "/sub/new.json"}));
}

// The number 1 is taken, so the file has to go to 2, and the returned path must say so.
TEST_F(Storage, MovingAsideNeverOverwritesAnEarlierFile) {
  WriteText(At("save.json"), "first");
  WriteText(At("save.json.damaged-1"), "kept");
  std::string error;
  auto moved = storage->MoveAside(At("save.json").string(), &error);
  ASSERT_TRUE(moved) << error;
  EXPECT_EQ(*moved, At("save.json.damaged-2").string());
  EXPECT_EQ(ReadText(At("save.json.damaged-1")), "kept");
  EXPECT_EQ(ReadText(At("save.json.damaged-2")), "first");
  EXPECT_FALSE(fs::exists(At("save.json")));
  // The file has been moved away by now. Unlike a read, a move of a missing file does give an
  // error.
  EXPECT_FALSE(storage->MoveAside(At("save.json").string(), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Storage, OnlyTheNewestCopiesOfAFileAreKept) {
  std::string error;
  WriteText(At("save.json.damaged-7"), "older");  // left by an earlier run
  for (int i = 1; i <= 5; ++i) {
    // Replaced by a rename, as every save is: a copy kept by a hard link keeps its text.
    ASSERT_TRUE(storage->WriteFile(dir.Path().string(), "save.json", "text " + std::to_string(i),
                                   &error))
        << error;
    // Odd rounds leave save.json in place and even rounds take it away, so the next write meets
    // both an existing and a missing file.
    auto copy = i % 2 ? storage->CopyAside(At("save.json").string(), &error)
                      : storage->MoveAside(At("save.json").string(), &error);
    ASSERT_TRUE(copy) << error;
    // Dropping older copies may change numbers, so the returned path must still lead to the text
    // of this round.
    EXPECT_EQ(ReadText(*copy), "text " + std::to_string(i)) << "the path of the newest copy";
  }
  // Six copies were made in all, "older" and texts 1 to 5. The last three remain, numbered from 1
  // with the newest at the highest number.
  EXPECT_EQ(ReadText(At("save.json.damaged-1")), "text 3");
  EXPECT_EQ(ReadText(At("save.json.damaged-2")), "text 4");
  EXPECT_EQ(ReadText(At("save.json.damaged-3")), "text 5");
  int copies = 0;
  for (auto& entry : fs::directory_iterator(dir.Path()))
    copies += entry.path().filename().string().starts_with("save.json.damaged-") ? 1 : 0;
  // Catches a copy left under another number, such as the 7 from the start.
  EXPECT_EQ(copies, engine::Storage::kKeptCopies);
}

}  // namespace
