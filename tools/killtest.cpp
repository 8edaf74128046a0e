// killtest: kills the real game with SIGKILL at random moments, round after round on
// one data folder, and checks after each kill that the saves are whole and hold all
// the progress the game had acknowledged.
//
//   killtest --game build/debug/src/parvelo --assets assets [--rounds 3000] [--seed 1]
//            [--work DIR] [--keep]
//
// Each round runs `parvelo --headless --autoplay A-L --seed K --data-dir D`, where A is
// the stage after the last one acknowledged (so progress builds up across rounds and
// every stage gets played, over and over) and L the last stage of the table. The bot
// prints a stage's line only once the stage and its payout are saved: every line read
// before the kill is progress that must be in the files afterwards. A line that says
// "saved":false (the disk refused the writes) promises nothing: until a saved line
// follows, the files may hold its result or the one before it.
//
// The moment of the kill is drawn from three kinds: a delay of 0-400 ms after the start
// (start-up and the first stage), 0-400 ms after the bot's 1st-3rd stage line (play
// further on), or at the 1st-12th save, the instant the game opens the save's
// temporary file or up to 2 ms later (inside the write, the flush or the rename).
//
// After a kill: every file under D/Datas is a whole save (read by the game's own
// readers, see SaveCheck.hpp), no "*.damaged-N" exists, and compared with what was
// known before the round plus the lines of the round:
//   - every stage won stays won with the hearts of its last known win; only the stage
//     being played at the kill may differ, or be new;
//   - experience never goes down, and grows by at most that stage's experience;
//   - gold never goes below what was known minus the cost of the stage being played
//     (the only spend the bot makes between two lines);
//   - the starting gold once given stays given; finished tutorials stay finished.
// A round that plays to its end must leave exactly the gold and experience of its last
// line, and no stage kept to be resumed. A stage kept after a kill (Datas/Resume.json) is
// the one that was in play; the next round's game resumes it, and while that stage is
// still in play its entry is not paid again (the gold floor leaves its cost out). The
// files after the check become what is known for the next round.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include "ChildProcess.hpp"
#include "SaveCheck.hpp"
#include "StageLines.hpp"
#include "StageTable.hpp"
#include "engine/Json.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  std::string game;
  fs::path assets;
  int rounds = 3000;
  std::uint64_t seed = 1;
  fs::path work;
  bool keep = false;
};

struct StageInfo {
  std::int32_t cost = 0;
  std::int32_t xp = 0;
};

// What the files must hold at least: the last check's files plus the lines since.
struct Known {
  bool player = false, bag = false;
  std::map<std::int32_t, std::int32_t> stars;  // stage -> hearts of its last win
  std::set<std::int32_t> guides;
  bool initGold = false;
  std::int64_t xp = 0;
  std::int64_t gold = 0;
};

enum class Moment { Start, Line, Save };
const char* Name(Moment m) {
  return m == Moment::Start ? "start" : m == Moment::Line ? "play" : "save";
}

struct Plan {
  Moment moment = Moment::Start;
  std::chrono::microseconds delay{0};
  int count = 0;  // the stage line or the save the kill waits for
};

struct RoundResult {
  std::vector<std::string> lines;
  bool killed = false;
  int status = 0;
  int savesStarted = 0, savesDone = 0;
  bool cutInSave = false;  // a temporary file was opened and not yet renamed
  double killedAtMs = -1;
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "killtest: FAILED: " << message << "\n";
  std::exit(1);
}

std::map<std::int32_t, StageInfo> ReadStages(const fs::path& assets) {
  std::string error;
  auto rows = tools::ReadStageTable(assets, &error);
  if (!rows) Fail(error);
  std::map<std::int32_t, StageInfo> stages;
  for (auto& r : *rows) stages.emplace(r.id, StageInfo{r.cost, r.xp});
  return stages;
}

// Runs one round and kills the game as planned.
RoundResult RunRound(const Options& o, const fs::path& data, std::int32_t first, std::int32_t last,
                     std::uint64_t seed, const Plan& plan, int watch) {
  RoundResult r;
  tools::ChildProcess child;
  std::string error;
  std::vector<std::string> argv = {o.game,       "--headless",
                                   "--autoplay", std::to_string(first) + "-" + std::to_string(last),
                                   "--seed",     std::to_string(seed),
                                   "--data-dir", data.string(),
                                   "--assets",   o.assets.string()};
  const auto started = Clock::now();
  if (!child.Start(argv, o.work / "round.stderr", {}, &error)) Fail(error);
  std::optional<Clock::time_point> killAt;
  if (plan.moment == Moment::Start) killAt = started + plan.delay;
  std::map<std::string, int> opened, renamed;  // per save file, this round
  int stageLines = 0;
  bool open = true;

  auto readEvents = [&](bool armed) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      ssize_t n = ::read(watch, buffer, sizeof buffer);
      if (n <= 0) return;
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        if (!e->len) continue;
        std::string name = e->name;
        if ((e->mask & IN_OPEN) && name.ends_with(".tmp")) {
          ++opened[name.substr(0, name.size() - 4)];
          ++r.savesStarted;
          if (armed && plan.moment == Moment::Save && r.savesStarted == plan.count && !killAt) {
            if (plan.delay.count() == 0) {
              child.Kill();
              r.killed = true;
              r.killedAtMs =
                  std::chrono::duration<double, std::milli>(Clock::now() - started).count();
              return;
            }
            killAt = Clock::now() + plan.delay;
          }
        } else if (e->mask & IN_MOVED_TO) {
          ++renamed[name];
          ++r.savesDone;
        }
      }
    }
  };

  while (open && !r.killed) {
    auto now = Clock::now();
    if (killAt && now >= *killAt) {
      child.Kill();
      r.killed = true;
      r.killedAtMs = std::chrono::duration<double, std::milli>(now - started).count();
      break;
    }
    int timeoutMs = 200;
    if (killAt) {
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(*killAt - now).count();
      // The last stretch is waited out by spinning, for a kill within microseconds.
      timeoutMs = left > 2000 ? static_cast<int>(left / 1000) - 1 : 0;
    }
    pollfd fds[2] = {{child.OutputFd(), POLLIN, 0}, {watch, POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) Fail(std::string("poll: ") + std::strerror(errno));
    if (fds[1].revents & POLLIN) readEvents(true);
    if (r.killed) break;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      std::size_t before = r.lines.size();
      open = child.ReadOutput(r.lines);
      for (std::size_t i = before; i < r.lines.size(); ++i)
        if (r.lines[i].rfind("{\"stage\":", 0) == 0) {
          ++stageLines;
          if (plan.moment == Moment::Line && stageLines == plan.count && !killAt)
            killAt = Clock::now() + plan.delay;
        }
    }
  }
  r.status = child.Wait();
  // The game may have ended by itself just before the kill reached it.
  if (r.killed && WIFEXITED(r.status)) r.killed = false;
  child.DrainOutput(r.lines);
  readEvents(false);
  for (auto& [file, n] : opened)
    if (n > renamed[file]) r.cutInSave = true;
  return r;
}

std::int64_t Get(const engine::json::Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_number_integer())
    Fail(std::string("a stage line has no whole number \"") + key + "\": " + v.dump());
  return it->get<std::int64_t>();
}

// The stage kept to be resumed in the data folder, and whether its first car had come;
// nothing when none is kept.
std::optional<std::pair<std::int32_t, bool>> KeptStage(const fs::path& data) {
  std::ifstream in(data / "Datas" / "Resume.json", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto json = engine::json::Parse(text.str());
  if (!json || !json->is_object() || !json->contains("stage"))
    Fail((data / "Datas" / "Resume.json").string() + ": not a resume file");
  return std::make_pair((*json)["stage"].get<std::int32_t>(), json->value("started", false));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--game")
      o.game = value();
    else if (a == "--assets")
      o.assets = value();
    else if (a == "--rounds")
      o.rounds = std::stoi(value());
    else if (a == "--seed")
      o.seed = std::stoull(value());
    else if (a == "--work")
      o.work = value();
    else if (a == "--keep")
      o.keep = true;
    else
      Fail("unknown option " + a);
  }
  if (o.game.empty() || o.assets.empty())
    Fail(
        "usage: killtest --game PARVELO --assets DIR [--rounds N] [--seed S] [--work DIR] "
        "[--keep]");
  const auto stages = ReadStages(o.assets);
  const std::int32_t lastStage = stages.rbegin()->first;
  bool madeWork = false;
  if (o.work.empty()) {
    o.work = fs::temp_directory_path() / ("parvelo-killtest-" + std::to_string(::getpid()));
    madeWork = true;
  }
  const fs::path data = o.work / "data";
  std::error_code ec;
  fs::remove_all(data, ec);
  fs::create_directories(data / "Datas", ec);
  if (ec) Fail("cannot make " + (data / "Datas").string() + ": " + ec.message());

  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, (data / "Datas").c_str(), IN_OPEN | IN_MOVED_TO) < 0)
    Fail(std::string("cannot watch the save folder: ") + std::strerror(errno));

  std::mt19937_64 rng(o.seed);
  auto uniform = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
  Known known;
  std::int32_t cursor = 1;
  int quietRounds = 0;
  std::map<Moment, int> kills;
  int cutInSave = 0, finished = 0, linesSeen = 0, laps = 0, tempLeft = 0, resumed = 0;
  double killMsSum = 0;
  const auto began = Clock::now();

  for (int round = 1; round <= o.rounds; ++round) {
    Plan plan;
    long pick = uniform(0, 99);
    plan.moment = pick < 45 ? Moment::Start : pick < 75 ? Moment::Line : Moment::Save;
    // A stage longer than the start-up window would never be passed: after a few rounds
    // without a line, the next waits for one.
    if (quietRounds >= 3) plan.moment = Moment::Line;
    if (plan.moment == Moment::Start) {
      plan.delay = std::chrono::microseconds(uniform(0, 400000));
    } else if (plan.moment == Moment::Line) {
      plan.count = quietRounds >= 3 ? 1 : static_cast<int>(uniform(1, 3));
      plan.delay = std::chrono::microseconds(uniform(0, 400000));
    } else {
      plan.count = static_cast<int>(uniform(1, 12));
      plan.delay = std::chrono::microseconds(uniform(0, 1) ? uniform(0, 2000) : 0);
    }
    const std::uint64_t gameSeed = rng();
    const std::int32_t first = cursor;
    // A stage kept by the last kill is played on, paid for already.
    const auto keptBefore = KeptStage(data);
    const bool resumesFirst = keptBefore && keptBefore->first == first;
    if (resumesFirst) ++resumed;
    RoundResult r = RunRound(o, data, first, lastStage, gameSeed, plan, watch);
    const std::string where = "round " + std::to_string(round) + " (stages " +
                              std::to_string(first) + "-" + std::to_string(lastStage) + ", seed " +
                              std::to_string(gameSeed) + ", kill at " + Name(plan.moment) + ")";
    const std::string stderrTail =
        "\n  the game's last error output:\n" + tools::Tail(o.work / "round.stderr", 15);

    // How the game ended.
    bool summary = false;
    if (r.killed) {
      if (!(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL))
        Fail(where + ": the game " + tools::DescribeStatus(r.status) + " before the kill" +
             stderrTail);
    } else {
      if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
        Fail(where + ": the game " + tools::DescribeStatus(r.status) + stderrTail);
    }

    // What the game acknowledged.
    std::int32_t next = first;  // the stage the bot would play after its last line
    killtest::Promise promised;
    promised.stars = known.stars;
    promised.xp = known.xp;
    promised.gold = known.gold;
    std::set<std::int32_t> guides = known.guides;
    for (auto& text : r.lines) {
      auto line = engine::json::Parse(text);
      if (!line || !line->is_object()) Fail(where + ": the game printed \"" + text + "\"");
      if (line->contains("summary")) {
        summary = true;
        continue;
      }
      if (!line->contains("stage")) continue;
      std::int32_t stage = static_cast<std::int32_t>(Get(*line, "stage"));
      if (stage != next)
        Fail(where + ": a line for stage " + std::to_string(stage) + " where stage " +
             std::to_string(next) + " was due: " + text);
      ++next;
      ++linesSeen;
      if (line->value("reason", "") == "refused") {
        promised.goldUnknown = true;  // its start may have spent and given back gold
        continue;
      }
      killtest::StageLine got;
      got.stage = stage;
      got.saved = line->value("saved", true);
      got.win = line->value("result", "") == "win";
      got.xp = Get(*line, "xp");
      got.gold = Get(*line, "gold");
      if (got.win) got.hearts = static_cast<std::int32_t>(Get(*line, "hearts"));
      if (got.xp < std::max(promised.xp, promised.maybeXp))
        Fail(where + ": stage " + std::to_string(stage) + " reports experience " +
             std::to_string(got.xp) + " below the " + std::to_string(promised.xp) +
             " known before");
      killtest::Take(promised, got);
    }
    const auto& maybeStars = promised.maybeStars;
    const std::int64_t maybeXp = promised.maybeXp, lastLineGold = promised.lastLineGold,
                       lastLineXp = promised.lastLineXp;
    const bool goldUnknown = promised.goldUnknown;
    if (!r.killed && !summary) Fail(where + ": the game ended without its summary line");
    const bool inFlight = r.killed && next <= lastStage;

    // What the files hold.
    save_check::Saves saves = save_check::Read(data);
    if (!saves.problems.empty()) {
      std::string all;
      for (auto& p : saves.problems) all += "\n  " + p;
      Fail(where + ": the saves are not whole:" + all + stderrTail);
    }
    auto datas = [&](const char* f) { return (data / "Datas" / f).string(); };
    if (known.player && !saves.player) Fail(where + ": " + datas("PlayerData.json") + " is gone");
    if (known.bag && !saves.bag) Fail(where + ": " + datas("Knapsack.json") + " is gone");
    if (!r.lines.empty() && (!saves.player || !saves.bag))
      Fail(where + ": the game acknowledged a stage but a save file is missing");

    if (saves.player) {
      const PlayerData& p = *saves.player;
      const std::string file = datas("PlayerData.json");
      std::map<std::int32_t, std::int32_t> stars;
      if (p.stageData)
        for (auto& [stage, hearts] : *p.stageData) stars[stage] = hearts;
      for (auto& [stage, hearts] : promised.stars) {
        auto it = stars.find(stage);
        if (it == stars.end())
          Fail(where + ": " + file + ": stageData: stage " + std::to_string(stage) + " was won (" +
               std::to_string(hearts) + " hearts) and is missing");
        auto maybe = maybeStars.find(stage);
        if (it->second != hearts && !(inFlight && stage == next) &&
            !(maybe != maybeStars.end() && maybe->second == it->second))
          Fail(where + ": " + file + ": stageData." + std::to_string(stage) + ": " +
               std::to_string(it->second) + " hearts where the last win left " +
               std::to_string(hearts));
      }
      for (auto& [stage, hearts] : stars)
        if (!promised.stars.count(stage) && !maybeStars.count(stage) && !(inFlight && stage == next))
          Fail(where + ": " + file + ": stageData." + std::to_string(stage) +
               " is there, but that stage was never won");
      const std::int64_t inFlightXp = inFlight ? stages.at(next).xp : 0;
      const std::int64_t mostXp = std::max(promised.xp, maybeXp) + inFlightXp;
      if (p.totalXP < promised.xp || p.totalXP > mostXp)
        Fail(where + ": " + file + ": totalXP: " + std::to_string(p.totalXP) + " where between " +
             std::to_string(promised.xp) + " and " + std::to_string(mostXp) + " was due");
      if (known.initGold && !p.isGetInitGuid)
        Fail(where + ": " + file + ": isGetInitGuid: the starting gold was given, the file forgot");
      if (p.passGuides)
        for (auto& [guide, done] : *p.passGuides)
          if (done) guides.insert(guide);
      for (auto guide : known.guides)
        if (!p.passGuides || !p.passGuides->Find(guide) || !*p.passGuides->Find(guide))
          Fail(where + ": " + file + ": passGuides." + std::to_string(guide) +
               ": the finished tutorial is forgotten");
      if (!r.killed && p.totalXP != lastLineXp && lastLineXp >= 0)
        Fail(where + ": " + file + ": totalXP: " + std::to_string(p.totalXP) +
             " after a complete run whose last line said " + std::to_string(lastLineXp));
    }
    if (saves.bag) {
      const std::string file = datas("Knapsack.json");
      std::int64_t gold = saves.Gold();
      std::int64_t cost = inFlight && !(resumesFirst && next == first) ? stages.at(next).cost : 0;
      std::int64_t floor = goldUnknown ? 0 : std::max(promised.gold, cost) - cost;
      if (gold < floor)
        Fail(where + ": " + file + ": gold " + std::to_string(gold) + " where at least " +
             std::to_string(floor) + " was due (" + std::to_string(promised.gold) +
             " known, the stage under way costs " + std::to_string(cost) + ")");
      if (!r.killed && lastLineGold >= 0 && gold != lastLineGold)
        Fail(where + ": " + file + ": gold " + std::to_string(gold) +
             " after a complete run whose last line said " + std::to_string(lastLineGold));
    }

    // The stage kept to be resumed: only the one in play, none after a whole run.
    if (auto kept = KeptStage(data)) {
      if (!r.killed)
        Fail(where + ": a run played to its end left stage " + std::to_string(kept->first) +
             " kept to be resumed");
      if (kept->first != next)
        Fail(where + ": stage " + std::to_string(kept->first) +
             " is kept to be resumed where stage " + std::to_string(next) + " was in play");
    }

    // The files are now what is known.
    known.player = saves.player.has_value();
    known.bag = saves.bag.has_value();
    if (saves.player) {
      known.stars.clear();
      if (saves.player->stageData)
        for (auto& [stage, hearts] : *saves.player->stageData) known.stars[stage] = hearts;
      known.xp = saves.player->totalXP;
      known.initGold = saves.player->isGetInitGuid;
      known.guides = guides;
    }
    if (saves.bag) known.gold = saves.Gold();

    // Tally, and where the next round starts.
    if (r.killed) {
      ++kills[plan.moment];
      killMsSum += r.killedAtMs;
    } else {
      ++finished;
    }
    if (r.cutInSave) ++cutInSave;
    if (!saves.tempFiles.empty()) ++tempLeft;
    if (next > first || !r.killed)
      quietRounds = 0;
    else
      ++quietRounds;
    cursor = r.killed ? next : lastStage + 1;
    if (cursor > lastStage) {
      cursor = 1;
      ++laps;
    }
    if (round % 250 == 0)
      std::cout << "killtest: " << round << " rounds, " << linesSeen << " stage lines, "
                << cutInSave << " kills inside a save, next stage " << cursor << std::endl;
  }

  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  int killed = kills[Moment::Start] + kills[Moment::Line] + kills[Moment::Save];
  std::cout << "killtest: passed " << o.rounds << " rounds in " << static_cast<int>(seconds)
            << " s: " << killed << " kills (" << kills[Moment::Start]
            << " within 0.4 s of the start, " << kills[Moment::Line]
            << " within 0.4 s of a stage line, " << kills[Moment::Save] << " at a save), "
            << finished << " runs to the end; " << cutInSave
            << " kills landed inside a save (its temporary file opened, not renamed yet), "
            << tempLeft << " rounds left a temporary file behind; " << resumed
            << " rounds resumed the stage a kill left in play; " << linesSeen
            << " stage lines acknowledged and found in the files, " << laps << " laps through all "
            << lastStage << " stages; mean kill after "
            << static_cast<int>(killed ? killMsSum / killed : 0) << " ms; every save whole, "
            << "no file set aside, nothing acknowledged lost.\n"
            << "killtest: at the end: " << known.stars.size() << " stages won, " << known.xp
            << " experience, " << known.gold << " gold\n";
  ::close(watch);
  if (madeWork && !o.keep) fs::remove_all(o.work, ec);
  return 0;
}
