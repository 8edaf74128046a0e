// soak: lets the bot play every stage, pass after pass, in one game process (or a few,
// one after another on the same data folder) until enough game time has gone by, and
// fails on any sanitizer report, any leak, or memory that keeps growing from stage to
// stage.
//
//   soak --game build/sanitize/src/parvelo --assets assets [--minutes 30] [--seed 1]
//        [--warmup 10] [--margin 5] [--work DIR]
//
// The game should be the Sanitize build; the soak sets ASAN_OPTIONS (leak detection on)
// and UBSAN_OPTIONS (stop at the first report). AddressSanitizer holds freed memory back
// for a while to catch late uses; left at its default of 256 MiB that hold alone makes the
// process grow for hundreds of stages, so it is cut to 16 MiB, which the warm-up fills. Game time
// is the sum of the "seconds" of the bot's stage lines. At every stage line the resident memory of
// the process (VmRSS) is read. After `warmup` stages, the median of the last third of a process's
// readings may exceed the median of its first third by at most `margin` percent (and at least 2
// MiB, the noise of the allocator); so may the median of the last pass over the median of the
// second, which compares the same stages. With more than one pass, the whole first pass is the
// warm-up: under the sanitizers memory settles while every stage is met once.
//
// What still grows after it is the sanitizer's allocator, not the game: over four passes of the
// 60 stages the game without sanitizers stays at 15.8 MB from the second pass on (+40 KiB by the
// fourth), while the Sanitize build grows 1 to 2.5 MB a pass after the first (132 MB at the
// start, 167 MB in the second pass, 171 MB at the end). AddressSanitizer never hands freed
// memory straight back: it keeps 16 MiB of it in quarantine and maps fresh pages of each size
// class until the quarantine's churn has met them all. With the quarantine off
// (quarantine_size_mb=0) the growth falls from 2.3 MB in the second pass to 0.2 MB in the
// fourth; without stored allocation stacks (malloc_context_size=0) it is 6 MB lower and grows
// the same way, so the sanitizer's stack store is not it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "ChildProcess.hpp"
#include "StageTable.hpp"
#include "engine/Json.hpp"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "soak: FAILED: " << message << "\n";
  std::exit(1);
}

struct Sample {
  int stage = 0;
  bool win = false;
  double seconds = 0;
  long rssKiB = 0;
};

long Median(std::vector<long> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The first line of a sanitizer's report in the text, or "".
std::string SanitizerReport(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
        line.find("ERROR: LeakSanitizer") != std::string::npos ||
        line.find("runtime error:") != std::string::npos ||
        line.find("SUMMARY: ") != std::string::npos)
      return line;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string game;
  fs::path assets, work;
  double minutes = 30;
  std::uint64_t seed = 1;
  int warmup = 10;
  double margin = 5;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--game")
      game = value();
    else if (a == "--assets")
      assets = value();
    else if (a == "--minutes")
      minutes = std::stod(value());
    else if (a == "--seed")
      seed = std::stoull(value());
    else if (a == "--warmup")
      warmup = std::stoi(value());
    else if (a == "--margin")
      margin = std::stod(value());
    else if (a == "--work")
      work = value();
    else
      Fail("unknown option " + a);
  }
  if (game.empty() || assets.empty())
    Fail(
        "usage: soak --game PARVELO --assets DIR [--minutes M] [--seed S] [--warmup N] "
        "[--margin PERCENT] [--work DIR]");
  bool madeWork = work.empty();
  if (madeWork) work = fs::temp_directory_path() / ("parvelo-soak-" + std::to_string(::getpid()));
  std::string tableError;
  auto table = tools::ReadStageTable(assets, &tableError);
  if (!table) Fail(tableError);
  const std::int32_t firstStage = table->front().id, lastStage = table->back().id;
  const fs::path data = work / "data";
  std::error_code ec;
  fs::remove_all(data, ec);
  fs::create_directories(data, ec);

  const std::vector<std::string> env = {
      "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:"
      "quarantine_size_mb=16",
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1", "LSAN_OPTIONS=report_objects=1"};
  // One pass over the stages takes the bot some 25 game minutes; a process plays
  // enough passes for the time asked, and another follows if that fell short.
  const int passes = std::max(1, static_cast<int>(std::ceil(minutes / 20)));
  double total = 0;
  int process = 0, stagesPlayed = 0, won = 0;
  const auto began = std::chrono::steady_clock::now();

  while (total < minutes * 60) {
    ++process;
    std::string range;
    for (int p = 0; p < passes; ++p)
      range += (p ? "," : "") + std::to_string(firstStage) + "-" + std::to_string(lastStage);
    std::vector<std::string> args = {
        game,           "--headless",  "--autoplay",
        range,          "--seed",      std::to_string(seed + static_cast<std::uint64_t>(process)),
        "--data-dir",   data.string(), "--assets",
        assets.string()};

    tools::ChildProcess child;
    std::string error;
    const fs::path errFile = work / ("run" + std::to_string(process) + ".stderr");
    if (!child.Start(args, errFile, env, &error)) Fail(error);
    std::vector<Sample> samples;
    std::vector<std::string> lines;
    std::size_t seen = 0;
    bool open = true;
    while (open) {
      pollfd fd{child.OutputFd(), POLLIN, 0};
      ::poll(&fd, 1, 1000);
      open = child.ReadOutput(lines);
      for (; seen < lines.size(); ++seen) {
        auto line = engine::json::Parse(lines[seen]);
        if (!line || !line->is_object()) Fail("the game printed \"" + lines[seen] + "\"");
        if (!line->contains("stage")) continue;
        Sample s;
        s.stage = line->value("stage", 0);
        s.win = line->value("result", "") == "win";
        s.seconds = line->value("seconds", 0.0);
        s.rssKiB = tools::ResidentKiB(child.Pid()).value_or(0);
        samples.push_back(s);
      }
    }
    int status = child.Wait();
    const std::string report = SanitizerReport(errFile);
    if (!report.empty())
      Fail("run " + std::to_string(process) + ": " + report + "\n  see " + errFile.string() +
           ":\n" + tools::Tail(errFile, 30));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      Fail("run " + std::to_string(process) + ": the game " + tools::DescribeStatus(status) + "\n" +
           tools::Tail(errFile, 30));

    double runSeconds = 0;
    for (auto& s : samples) {
      runSeconds += s.seconds;
      won += s.win ? 1 : 0;
    }
    total += runSeconds;
    stagesPlayed += static_cast<int>(samples.size());

    std::cout << "soak: run " << process << ": " << samples.size() << " stages, " << std::fixed
              << std::setprecision(1) << runSeconds / 60
              << " game minutes, exit 0, no sanitizer report, no leak\n";
    std::cout << "  resident memory at each stage line (KiB):";
    for (std::size_t i = 0; i < samples.size(); ++i)
      std::cout << (i % 10 ? " " : "\n    ") << samples[i].rssKiB;
    std::cout << "\n";
    // Memory settles during the whole first pass under the sanitizers (their shadow and
    // the quarantine fill while every stage is met once), so with more than one pass the
    // first is the warm-up, and growth is judged on the passes after it.
    const std::size_t perPass = samples.size() / static_cast<std::size_t>(passes);
    const bool wholePasses = passes >= 2 && perPass > 0 && samples.size() == perPass * passes;
    const std::size_t settled =
        std::max(static_cast<std::size_t>(warmup), wholePasses ? perPass : std::size_t{0});
    std::vector<long> rss;
    for (std::size_t i = settled; i < samples.size(); ++i) rss.push_back(samples[i].rssKiB);
    if (rss.size() >= 6) {
      std::size_t third = rss.size() / 3;
      long early = Median({rss.begin(), rss.begin() + static_cast<long>(third)});
      long late = Median({rss.end() - static_cast<long>(third), rss.end()});
      long allowed = early + std::max<long>(2048, static_cast<long>(early * margin / 100));
      std::cout << "  after " << settled << " warm-up stages: median of the first third " << early
                << " KiB, of the last third " << late << " KiB (" << std::showpos
                << std::setprecision(1) << 100.0 * static_cast<double>(late - early) / early
                << std::noshowpos << " %), allowed up to " << allowed << " KiB\n";
      if (late > allowed)
        Fail("run " + std::to_string(process) + ": memory grows from stage to stage: " +
             std::to_string(early) + " KiB early, " + std::to_string(late) + " KiB late");
    } else {
      std::cout << "  too few stages after the warm-up to judge growth\n";
    }
    // Later stages are bigger than early ones; the same stages pass after pass must not be.
    // The last pass is compared with the second, the first warmed up.
    if (wholePasses && passes >= 3) {
      std::vector<long> warmPass, lastPass;
      for (std::size_t i = 0; i < perPass; ++i) {
        warmPass.push_back(samples[perPass + i].rssKiB);
        lastPass.push_back(samples[samples.size() - perPass + i].rssKiB);
      }
      long early = Median(warmPass), late = Median(lastPass);
      long allowed = early + std::max<long>(2048, static_cast<long>(early * margin / 100));
      std::cout << "  the same stages in pass 2 and pass " << passes << ": median " << early
                << " KiB and " << late << " KiB, allowed up to " << allowed << " KiB\n";
      if (late > allowed)
        Fail("run " + std::to_string(process) +
             ": memory grows from pass to pass: " + std::to_string(early) + " KiB in the second, " +
             std::to_string(late) + " KiB in the last");
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cout << "soak: passed: " << process << " run(s), " << stagesPlayed << " stages (" << won
            << " won), " << std::fixed << std::setprecision(1) << total / 60 << " game minutes in "
            << wall / 60 << " wall minutes\n";
  if (madeWork) fs::remove_all(work, ec);
  return 0;
}
