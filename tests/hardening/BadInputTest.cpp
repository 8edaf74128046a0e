// Broken inputs handed to the real game binary, one table of them: tables, save files,
// input scripts and resource paths. Each must end in a clear message that names the
// file and the place, within its time (no hang), without a crash, and without losing
// anything: a damaged save is kept aside whole as "*.damaged-1" and a fresh save is
// written in its place. Cases the in-process tests already hold (tests/data,
// tests/progress, tests/app) are not repeated here; these are the ones only seen with
// the whole game, or not covered before.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SaveCheck.hpp"
#include "support/TestApp.hpp"

namespace {

namespace fs = std::filesystem;

// Gives the whole file as raw bytes. A file that cannot be opened reads as an empty string, so a
// caller cannot tell a missing file from an empty one.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces a file that is already there and makes the folders above it, so a case can damage a
// shipped table, add a new template or be the first to create "Datas". The text goes out by its
// length, NUL bytes included, and the temporary stream is closed at the end of the statement,
// before the game starts.
void WriteAll(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The shipped file with its first `from` (or every one) replaced by `to`.
std::string Shipped(const std::string& relative, const std::string& from, const std::string& to,
                    bool every = false) {
  // The text is changed in memory only; the shipped file itself stays as it is.
  std::string text = ReadAll(testing_support::ShippedAssets() / relative);
  auto at = text.find(from);
  // A case whose text no longer occurs in the shipped file would hand the game a whole file and
  // test nothing, so that counts as a failure here. This runs while the table of cases is being
  // built, before any case name is traced, hence the file name in the message.
  EXPECT_NE(at, std::string::npos) << relative << " has no " << from;
  // The search goes on behind the text just put in, so a replacement that contains `from` is not
  // replaced again. Several cases rely on such a replacement: "totalNum": 6 becomes "totalNum":
  // 1e400, "x": 6, where the added member takes the old value and the row stays well formed.
  for (; at != std::string::npos; at = every ? text.find(from, at + to.size()) : std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The status is the game's exit code, or 128 plus the signal number if a signal ended it. The
// table expects only 0, 1 and 2, so a crash never passes for an expected end.
struct Outcome {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs the game with a limit on its processor time, so that a hang ends as a failure
// of the case instead of a stuck test.
Outcome RunGame(const std::vector<std::string>& args, const fs::path& work) {
  // These strings own the characters that cargs points to, so the vector must not change once the
  // pointers are taken.
  std::vector<std::string> argv = {PARVELO_GAME_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  // The output goes to a file and not through a pipe: nobody reads while the parent waits, and a
  // full pipe would block the game.
  const fs::path outFile = work / "output.txt";
  pid_t pid = ::fork();
  // The child makes only system calls until execv replaces it. If execv fails, _exit leaves with
  // 127 without flushing buffers or running exit handlers copied from the test process.
  if (pid == 0) {
    // Both streams are duplicates of one descriptor and share its write position, so errors and
    // normal output follow one another instead of overwriting each other.
    int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    // Counted in seconds of processor time, and still in force after execv. A game that spins past
    // it is ended by a signal, which gives a status above 128.
    rlimit cpu{60, 60};
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  Outcome run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A segmentation fault, signal 11 on Linux, gives 139; an execv that failed shows up as 127.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read only after waitpid, when the game has ended and its output is complete.
  run.output = ReadAll(outFile);
  return run;
}

// Decides where the file goes and which arguments change. Table writes into a private copy of all
// shipped assets, and serves for pictures, sounds and templates too. Save writes into the data
// folder, and Script into the work folder with --script added. Nothing writes no file and points
// --assets at a folder that does not exist.
enum class Into { Table, Save, Script, Nothing };
// What is put at the file's place: its text, a pipe nobody writes into, or a link to a
// device that never ends.
enum class Shape { Text, Pipe, EndlessDevice };

// Rows are filled by position, so one that needs `kept` must also spell out keptAside and shape
// before it.
struct Case {
  const char* name;
  Into into;
  // A trailing slash asks for a folder at that place instead of a file. Empty only together with
  // Into::Nothing.
  std::string file;               // under the resource root, the data folder, or the script's name
  // Not used when a folder, a pipe or a device link is put there.
  std::string text;               // what is written there
  std::vector<std::string> args;  // besides --headless, --assets and --data-dir
  // 0 when the game plays on or the data check finds no more than warnings, 2 for a refused script
  // or screenshot, 1 for errors in the data and for a bot run whose saves did not reach the disk.
  int status;                     // the exit status due
  // Each is looked for on its own, so their order in the output is not checked.
  std::vector<std::string> said;  // each must appear in the output
  // Left false on a Save case that ends with 0 and has a "Datas" folder, it brings in the checks
  // at the end of the test: such a save must start with stage 1 at 2 hearts.
  bool keptAside = false;         // the save must be found whole as <file>.damaged-1
  Shape shape = Shape::Text;
  // Parts of a damaged save that must outlive the repair. Naming any also demands that the file
  // differs from the text put there.
  std::vector<std::string> kept = {};  // each must be in the file after the run
};

// The brackets balance, so depth is the only fault. Alone, the 257th bracket breaks the limit of
// 256, at column 257. Behind {"stageData": the 13 characters shift the columns and the object
// itself is the first level, so the 256th bracket is one too many: 13 + 256 = column 269.
const std::string kDeep = std::string(300, '[') + std::string(300, ']');
// A short run without the bot. Cases that need a stage played to its result pass --autoplay
// instead.
const std::vector<std::string> kPlay = {"--frames", "60"};
// 5 << 20 is 5242880 spaces, above the cap of 4194304 bytes. Blanks before {} are valid JSON, so
// nothing but the size can be the reason for refusing it.
const std::string kOverCap = std::string(5 << 20, ' ') + "{}";  // more than the 4 MB read cap

// clang-format off
std::vector<Case> Cases() {
  // Columns in the expected messages count from 1 and follow from the text of the row, so a change
  // to the text moves them. In {"music":tr the last character is the 11th, and the early end is
  // reported at column 12. Texts that contain NUL bytes give their length, because a string built
  // from a plain literal ends at the first NUL. Messages are given only as far as the case needs
  // them, often stopping before the wording that follows.
  return {
      // Tables: the game refuses to start and names the file and the place.
      {"table nested too deep", Into::Table, "Json/Stage/StageData.json", kDeep, kPlay, 1,
       {"Json/Stage/StageData.json: error: not valid JSON: line 1, column 257: nested deeper "
        "than 256 levels"}},
      {"table with invalid UTF-8", Into::Table, "Json/GameItems/GameItems.json",
       "[{\"id\": 50002, \"name\": \"G\xff\xfe\"}]", kPlay, 1,
       {"Json/GameItems/GameItems.json: error: not valid JSON: line 1, column 26"}},
      {"table number beyond a double", Into::Table, "Json/Stage/StageData.json",
       Shipped("Json/Stage/StageData.json", "\"totalNum\": ", "\"totalNum\": 1e400, \"x\": "),
       kPlay, 1,
       {"Json/Stage/StageData.json: error: not valid JSON: line ",
        "number overflow parsing '1e400'"}},
      {"table number beyond 32 bits", Into::Table, "Json/Stage/StageData.json",
       Shipped("Json/Stage/StageData.json", "\"totalNum\": ", "\"totalNum\": 99999999999, \"x\": "),
       kPlay, 1, {"Json/Stage/StageData.json: id 1: totalNum: error: number out of range"}},
      {"empty stage table", Into::Table, "Json/Stage/StageData.json", "[]", kPlay, 1,
       {"Json/Stage/StageData.json: error: the table has no rows"}},
      {"empty level table", Into::Table, "Json/PlayerData/userlevel.json", "[]", kPlay, 1,
       {"Json/PlayerData/userlevel.json: error: the table has no rows"}},
      {"autoplay on an empty stage table", Into::Table, "Json/Stage/StageData.json", "[]",
       {"--autoplay", "1"}, 1, {"Json/Stage/StageData.json: error: the table has no rows"}},

      // Resource paths in a table that climb out of the resource root: a warning names the
      // row, the game refuses the path and plays on.
      {"picture path with ..", Into::Table, "Json/GameItems/GameItems.json",
       Shipped("Json/GameItems/GameItems.json", "\"Texture/Block/", "\"../../../Block/", true),
       {"--autoplay", "1-2"}, 0,
       {"Refused resource \"../../../Block/", "resource path climbs out of the root",
        "{\"stage\":2,\"result\":\"win\""}},
      {"absolute picture path", Into::Table, "Json/GameItems/GameItems.json",
       Shipped("Json/GameItems/GameItems.json", "Texture/Block/Books", "/etc/passwd"),
       {"--validate-data"}, 0,
       {"Json/Base/basedata.json: id 1: PicID: warning: item 10001 (parcel picture) has "
        "prefabPath \"/etc/passwd\""}},
      // Sizes and codes that would break play, found by the data check.
      {"car taller than the screen", Into::Table, "Json/Base/cardata.json",
       Shipped("Json/Base/cardata.json", "[1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1],",
               [] {
                 // Eight rows take the place of one, which adds seven: the 14 rows in the message
                 // stand for a car of 7. Each row ends in a comma, as the replaced text does, so
                 // the file stays valid JSON and only the size is wrong.
                 std::string rows;
                 for (int i = 0; i < 8; ++i) rows += "[1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1],";
                 return rows;
               }()),
       {"--validate-data"}, 1,
       {"Json/Base/cardata.json: id 1: BlockDataList: error: the grid is 14 rows by 11 columns; "
        "the screen shows at most 12 on a side"}},
      {"shape in two pieces with a foreign cell code", Into::Table, "Json/Base/basedata.json",
       Shipped("Json/Base/basedata.json", "[1, 1]", "[1, 0, 1, 3]"), {"--validate-data"}, 1,
       {"Json/Base/basedata.json: id 1: BlockDataList: warning: cell code 3 is neither 0",
        "Json/Base/basedata.json: id 1: BlockDataList: error: the cells are not in one piece"}},
      {"turn flag out of range", Into::Table, "Json/Base/basedata.json",
       Shipped("Json/Base/basedata.json", "\"Rotate\": 1", "\"Rotate\": 5"), {"--validate-data"},
       1, {"Json/Base/basedata.json: id 1: Rotate: error: must be 0 (never turned) or 1"}},
      {"shape that fits none of its stage's cars", Into::Table, "Json/Stage/StageData.json",
       Shipped("Json/Stage/StageData.json", "\"baseIDs\": \"1\",\n    \"blockIDs\": \"1,2,3,4\"",
               "\"baseIDs\": \"9\",\n    \"blockIDs\": \"1,2,3,21\""),
       {"--validate-data"}, 1,
       {"Json/Stage/StageData.json: id 1: blockIDs: error: shape 21 fits on none of the "
        "stage's cars"}},
      {"picture too large to decode", Into::Table, "Texture/UI/Huge.png",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x75\x30\0\0\x75\x30\x08\x06\0\0\0", 29),
       {"--validate-data"}, 1,
       {"Texture/UI/Huge.png: error: the picture is 30000 x 30000 pixels, more than 4096 on a "
        "side"}},
      {"sound that is no sound", Into::Table, "Audio/Broken.ogg", "not a sound",
       {"--validate-data"}, 1, {"Audio/Broken.ogg: error: not an Ogg Vorbis sound"}},
      {"template that includes itself", Into::Table, "Prefab/Loop.prefab.json",
       R"({"name": "Loop", "children": [{"name": "Again", "template": "Prefab/Loop"}]})",
       {"--validate-data"}, 1,
       {"Prefab/Loop.prefab.json: error: the templates include one another: Prefab/Loop > "
        "Prefab/Loop"}},
      {"template with an unknown component", Into::Table, "Prefab/Typo.prefab.json",
       R"({"name": "Typo", "components": [{"type": "RectTransfrom"}]})", {"--validate-data"}, 1,
       {"Prefab/Typo.prefab.json: node Typo: components: error: unknown component "
        "\"RectTransfrom\""}},
      {"template field of the wrong type", Into::Table, "Prefab/Typed.prefab.json",
       R"({"name": "Typed", "components": [{"type": "Canvas", "sortOrder": "top"}]})",
       {"--validate-data"}, 1,
       {"Prefab/Typed.prefab.json: (root).components[0] (Canvas).sortOrder: error: "}},

      // Templates and clips the game cannot run without: it refuses to start.
      {"missing car clip", Into::Table, "Prefab/UI/Stage/StageUI.prefab.json",
       Shipped("Prefab/UI/Stage/StageUI.prefab.json", "\"Anim/CarAnim\"", "\"Anim/NoCarAnim\""),
       kPlay, 1,
       {"Prefab/UI/Stage/StageUI.prefab.json: node ", "clips: error: names no animation resource",
        "has errors"}},
      {"stage window cut short", Into::Table, "Prefab/UI/StageWindow.prefab.json",
       Shipped("Prefab/UI/StageWindow.prefab.json", "", "").substr(0, 200), kPlay, 1,
       {"Prefab/UI/StageWindow.prefab.json: error: the template cannot be read", "has errors"}},
      {"main scene that is empty", Into::Table, "Scene/Main.prefab.json", "", {"--validate-data"},
       1, {"Scene/Main.prefab.json: error: the template cannot be read"}},

      {"missing resource root", Into::Nothing, "", "", kPlay, 1,
       {"Json/Stage/StageData.json: error: table not found", "has errors"}},

      // Save files: kept aside whole, the player starts afresh, the game goes on.
      {"save cut short", Into::Save, "Datas/PlayerData.json", R"({"stageData":{"1":3},"tot)",
       kPlay, 0, {"Datas/PlayerData.json is damaged (not valid JSON (line 1, column 26"}, true},
      {"save with invalid UTF-8", Into::Save, "Datas/PlayerData.json",
       "{\"stageData\":{\"1\":3},\"showTime\":\"2026-01-01T00:00:00\xff+00:00\"}", kPlay, 0,
       {"Datas/PlayerData.json is damaged (not valid JSON (line 1, column 53"}, true},
      {"save member nested too deep", Into::Save, "Datas/PlayerData.json",
       "{\"stageData\":" + kDeep + ",\"passGuides\":{\"0\":true},\"isGetInitGuid\":true}", kPlay,
       0,
       {"Datas/PlayerData.json is damaged (stageData: line 1, column 269: nested deeper than 256 "
        "levels; read as null)"},
       true, Shape::Text, {"\"passGuides\":{\"0\":true}", "\"isGetInitGuid\":true"}},
      {"save number beyond a double", Into::Save, "Datas/PlayerData.json",
       R"({"stageData":{"1":2,"2":3},"passGuides":{"0":true},"totalXP":1e400,"isGetInitGuid":true})",
       {"--autoplay", "3"}, 0,
       {"Datas/PlayerData.json is damaged (totalXP: line 1, column 62: the number 1e400 is too "
        "large; read as null)",
        "{\"stage\":3,\"result\":\"win\""},
       true, Shape::Text, {"\"stageData\":{\"1\":2,\"2\":3,\"3\":", "\"passGuides\":{\"0\":true}"}},
      {"save count beyond 64 bits", Into::Save, "Datas/Knapsack.json",
       R"([{"id":50002,"name":"Gold","num":99999999999999999999,"desc":""}])", kPlay, 0,
       {"Datas/Knapsack.json is damaged ([0].num: number out of range)"}, true},
      {"save count beyond a double", Into::Save, "Datas/Knapsack.json",
       R"([{"id":50002,"name":"Gold","num":1e400,"desc":""},{"id":50003,"name":"D","num":7,)"
       R"("desc":""}])",
       kPlay, 0,
       {"Datas/Knapsack.json is damaged ([0].num: line 1, column 34: the number 1e400 is too "
        "large; read as null)"},
       true, Shape::Text, {"{\"id\":50003,\"name\":\"D\",\"num\":7,"}},
      {"save count with a fraction", Into::Save, "Datas/Knapsack.json",
       R"([{"id":50002,"name":"Gold","num":5.5,"desc":""}])", kPlay, 0,
       {"Datas/Knapsack.json is damaged ([0].num: expected a whole number)"}, true},
      {"settings of the wrong type", Into::Save, "Datas/Settings.json", R"({"music":"yes"})",
       kPlay, 0, {"Datas/Settings.json music: expected true or false", "kept aside as"}, true},
      {"settings with one bad member", Into::Save, "Datas/Settings.json",
       R"({"music":false,"sound":false,"language":5})", kPlay, 0,
       {"Datas/Settings.json language: expected a string", "kept aside as"}, true, Shape::Text,
       {"\"music\":false,\"sound\":false,"}},
      {"settings cut short", Into::Save, "Datas/Settings.json", R"({"music":tr)", kPlay, 0,
       {"Datas/Settings.json: line 1, column 12", "kept aside as"}, true},
      {"settings null", Into::Save, "Datas/Settings.json", "null", kPlay, 0,
       {"Datas/Settings.json: expected a JSON object", "kept aside as"}, true},
      {"save that is a folder", Into::Save, "Datas/PlayerData.json/", "", kPlay, 0,
       {"Datas/PlayerData.json is damaged (cannot be read: it is a folder, not a file)"}, true},
      {"save behind a byte-order mark", Into::Save, "Datas/PlayerData.json",
       "\xef\xbb\xbf{\"stageData\":{\"1\":2},\"totalXP\":5,\"isGetInitGuid\":true}",
       {"--autoplay", "2"}, 0, {"{\"stage\":2,"}},
      {"data folder that cannot be made", Into::Save, "Datas", "a file where the folder goes",
       kPlay, 0, {"cannot save ", "Datas/PlayerData.json: cannot create the folder "}},
      {"save that is a pipe", Into::Save, "Datas/PlayerData.json", "", kPlay, 0,
       {"Datas/PlayerData.json is damaged (cannot be read: it is a pipe, not a file)"}, true,
       Shape::Pipe},
      {"save linked to an endless device", Into::Save, "Datas/Knapsack.json", "", kPlay, 0,
       {"Datas/Knapsack.json is damaged (cannot be read: it is a device, not a file)"}, true,
       Shape::EndlessDevice},
      {"save larger than the read cap", Into::Save, "Datas/PlayerData.json", kOverCap, kPlay, 0,
       {"Datas/PlayerData.json is damaged (cannot be read: it is larger than 4 MB)"}, true},
      {"experience at the end of 64 bits", Into::Save, "Datas/PlayerData.json",
       R"({"stageData":{"1":2},"totalXP":9223372036854775807,"isGetInitGuid":true})",
       {"--autoplay", "2"}, 0, {"{\"stage\":2,\"result\":\"win\"", "\"xp\":9223372036854775807,"}},
      {"saves that cannot reach the disk", Into::Save, "Datas", "a file where the folder goes",
       {"--autoplay", "1"}, 1, {"{\"stage\":1,\"result\":\"win\"", "\"saved\":false}"}},

      // Input scripts: the run stops with status 2 and names the line.
      {"script with invalid UTF-8", Into::Script, "bad.txt", "wait 1\n\xff\xfe 1\n", {}, 2,
       {"bad.txt:2: unknown command"}},
      {"script with a NUL byte", Into::Script, "bad.txt", std::string("wait 1\nwait 1\0 2\n", 15),
       {}, 2, {"bad.txt:2: wait needs a number of seconds"}},
      {"script waiting for ever", Into::Script, "bad.txt", "wait 1e999\n", {}, 2,
       {"bad.txt:1: wait needs a number of seconds"}},
      {"script that is a folder", Into::Script, "bad.txt/", "", {}, 2,
       {"cannot read the script ", "bad.txt/: it is a folder"}},
      {"script with CRLF line ends", Into::Script, "good.txt", "wait 0.5\r\nwait 0.5\r\n", {}, 0,
       {}},
      {"script behind a byte-order mark", Into::Script, "good.txt", "\xef\xbb\xbfwait 0.5\n", {},
       0, {}},
      {"script that is a pipe", Into::Script, "bad.txt", "", {}, 2,
       {"cannot read the script ", "bad.txt: it is a pipe, not a file"}, false, Shape::Pipe},
      {"script larger than the read cap", Into::Script, "bad.txt", kOverCap, {}, 2,
       {"bad.txt: it is larger than 4 MB"}},
      {"script with a line of a megabyte", Into::Script, "bad.txt", std::string(1 << 20, 'x'), {},
       2, {"bad.txt:1: unknown command \"xxxxxxxxxx", "xxx...\" (1048576 bytes)"}},

      // The screenshot replaces a regular file or makes a new one, nothing else.
      {"screenshot over a device", Into::Script, "good.txt", "wait 0.1\n",
       {"--screenshot", "/dev/null"}, 2,
       {"refusing to write the screenshot /dev/null: it is not a regular file"}},
  };
}
// clang-format on

TEST(BadInput, EveryCaseEndsInAClearMessageWithNothingLost) {
  // Most checks let the loop go on to the next case, but a failed ASSERT leaves the test and skips
  // the cases after it.
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Made anew for each case: the checks for ".damaged-1" and against ".damaged-2" hold only if
    // no earlier case left files in the folder.
    testing_support::TempDir work;
    // Save and Script cases run on the shipped assets directly; only a Table case needs a copy it
    // may damage.
    fs::path assets = testing_support::ShippedAssets();
    fs::path data = work.Path() / "data";
    fs::create_directories(data);
    // The seed is fixed so that the rounds the bot must win do not depend on chance from run to
    // run.
    std::vector<std::string> args = {"--headless", "--seed", "1", "--data-dir", data.string()};
    fs::path target;
    switch (c.into) {
      case Into::Table:
        assets = work.Path() / "assets";
        // Everything is copied, not just the file in question, so the damage is the only
        // difference from a working set of assets.
        fs::copy(testing_support::ShippedAssets(), assets, fs::copy_options::recursive);
        target = assets / c.file;
        break;
      case Into::Save:
        target = data / c.file;
        break;
      case Into::Script:
        target = work.Path() / c.file;
        args.push_back("--script");
        // A trailing slash stays in the argument, which is why the folder case expects "bad.txt/:"
        // in its message.
        args.push_back(target.string());
        break;
      case Into::Nothing:
        assets = work.Path() / "no-such-folder";
        break;
    }
    // The test for an empty name comes first because back() must not be called on an empty string,
    // and Into::Nothing has no file name.
    if (!c.file.empty() && c.file.back() == '/') {
      fs::create_directories(target);  // a folder where a file is expected
      // Found again later in the folder set aside, this file proves that the contents moved along
      // with the folder.
      WriteAll(target / "inside", "kept");
    } else if (c.shape == Shape::Pipe) {
      fs::create_directories(target.parent_path());
      // Opening a pipe for reading normally waits for a writer, and none ever comes, so a game
      // that simply opened its save would hang here.
      ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    } else if (c.shape == Shape::EndlessDevice) {
      fs::create_directories(target.parent_path());
      // Reading /dev/zero never reaches an end, so a reader that waits for one would not stop.
      fs::create_symlink("/dev/zero", target);
    } else if (c.into != Into::Nothing) {
      WriteAll(target, c.text);
    }
    // Added after the switch because Table and Nothing replace the assets path there.
    args.push_back("--assets");
    args.push_back(assets.string());
    args.insert(args.end(), c.args.begin(), c.args.end());

    Outcome run = RunGame(args, work.Path());
    EXPECT_EQ(run.status, c.status) << run.output;
    // The exit status alone would miss these: the undefined behaviour checker by default reports
    // and lets the program run on, and an AddressSanitizer stop exits by default with 1, which
    // many cases expect.
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
      EXPECT_EQ(run.output.find(report), std::string::npos) << run.output;
    for (auto& words : c.said)
      EXPECT_NE(run.output.find(words), std::string::npos) << "missing \"" << words << "\" in:\n"
                                                           << run.output;

    if (c.keptAside) {
      std::string file = target.string();
      // With the slash left on, the name would be "PlayerData.json/.damaged-1", a file inside the
      // folder instead of one beside it.
      if (file.back() == '/') file.pop_back();
      fs::path aside = file + ".damaged-1";
      // The kinds are told apart before anything is read: ReadAll on the pipe would wait for a
      // writer, and through the link to the device it would never end. symlink_status looks at the
      // link itself and does not follow it.
      if (c.file.back() == '/')
        EXPECT_EQ(ReadAll(aside / "inside"), "kept") << "the folder was moved aside whole";
      else if (c.shape == Shape::Pipe)
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside)));
      else if (c.shape == Shape::EndlessDevice)
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(aside))) << "the link, not the device";
      else
        EXPECT_EQ(ReadAll(aside), c.text) << "the damaged file was kept whole";
      // A second kept file would mean that something was set aside twice in one run, such as the
      // fresh save written after the first.
      EXPECT_FALSE(fs::exists(file + ".damaged-2"));
    }
    if (!c.kept.empty()) {
      // The target is the original place again, where the repaired save must now stand.
      const std::string after = ReadAll(target);
      // Needed besides the search below, since the damaged text already contains words such as
      // "passGuides":{"0":true} and a file left untouched would pass it.
      EXPECT_NE(after, c.text) << "the repaired file is saved at once";
      for (auto& words : c.kept)
        EXPECT_NE(after.find(words), std::string::npos) << "missing \"" << words << "\" in:\n"
                                                        << after;
    }
    // The folder test leaves out the case where "Datas" is a plain file: the game ends with 0
    // there but has nowhere to save.
    if (c.into == Into::Save && c.status == 0 && fs::is_directory(data / "Datas")) {
      // What the game left in the data folder reads back whole, the kept files apart.
      save_check::Saves saves = save_check::Read(data);
      for (auto& p : saves.problems)
        if (!c.keptAside || p.find(".damaged-1") == std::string::npos) ADD_FAILURE() << p;
      // The file set aside is still damaged, so a problem that names it is expected, but only
      // where the case says a file is kept. Any other problem fails the case.
      if (!c.keptAside) {
        ASSERT_TRUE(saves.player);
        ASSERT_TRUE(saves.player->stageData);
        // These cases have the bot play stage 2, so the 2 hearts of stage 1 must come through
        // unchanged. A missing entry counts as -1 and fails the comparison instead of
        // dereferencing null.
        EXPECT_EQ(saves.player->stageData->Find(1) ? *saves.player->stageData->Find(1) : -1, 2)
            << "the progress behind the mark was read and kept";
        // One save starts at 5 and must have gained. The other starts at 9223372036854775807,
        // where a sum that wrapped round would be negative.
        EXPECT_GT(saves.player->totalXP, 5);
      }
    }
  }
}

}  // namespace
