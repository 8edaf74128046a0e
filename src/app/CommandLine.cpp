/*
 * Reads the program's arguments in one pass from left to right into an Options value, and
 * separately works out the default folders. Each option's value is checked in its own branch, and
 * the first bad argument ends the pass with a message and no options at all. A rule that joins two
 * options is tested only after the pass, so their order does not matter. The parser leaves an
 * omitted folder empty; the caller then asks the two default functions, which read the
 * environment.
 */
#include "app/CommandLine.hpp"

#include "progress/DailyDelivery.hpp"

#include <charconv>
#include <cstdlib>

namespace app {

namespace {
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  // The whole text must be one number: "12x" stops at the x and is refused, as are an empty text,
  // a leading space or plus sign, and a value too large for T. A minus sign is read only when T is
  // signed.
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Plain decimal only, as the whole numbers are: no hexadecimal, no spaces, no "inf".
// Checked by hand and read with strtod, since not every standard library the game is
// built with reads floating-point numbers through from_chars.
bool ParseSeconds(const std::string& text, double& out) {
  std::size_t digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++points;
    else
      return false;
  }
  // ".5" and "5." pass, while "." has no digit and "1.2.3" has two points. Signs and exponents
  // were already refused in the loop.
  if (digits == 0 || points > 1) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && out >= 0 && out < 1e9;
}
}  // namespace

std::string Usage() {
  return "Usage: parvelo [options]\n"
         "  --headless           no window, virtual clock, no sound\n"
         "  --data-dir DIR       per-user data directory\n"
         "  --assets DIR         resource root\n"
         "  --seed N             fix the random source\n"
         "  --seconds S          stop after S seconds of game time\n"
         "  --frames N           stop after N frames (60 a second)\n"
         "  --script FILE        feed input from a script\n"
         "  --autoplay [A-B]     a bot plays the stages and prints one JSON line per stage\n"
         "  --bot-mistakes P     the bot takes a forbidden parcel for a normal one with\n"
         "                       chance P on the slowest belt, more on faster ones (0 to 1)\n"
         "  --screenshot FILE    write a PNG of the last frame\n"
         "  --window WxH         window size in pixels (default 540x960); headless: the screen\n"
         "  --lang en|zh         the language of the texts for this run\n"
         "  --validate-data      check every table and exit\n"
         "  --verbose            info lines on standard error too (the log file has them always)\n"
         "  --daily YYYY-MM-DD   print that day's daily delivery and the bot's verdict\n"
         "  --help               this text\n";
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
  Options o;
  auto fail = [&](std::string why) -> std::optional<Options> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Starts at index 0, so the list must come without the program's name, which would be refused as
  // an unknown option.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like and moves i past it, so the loop does not
    // read it again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--validate-data") {
      o.validateData = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--daily") {
      // Only the text is kept; RunGame parses it again and uses the result untested, relying on
      // this check.
      if (!value(v) || !LocalDay::Parse(v)) return fail("--daily needs a date YYYY-MM-DD");
      o.daily = v;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--data-dir") {
      if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
      o.dataDir = v;
    } else if (a == "--assets") {
      if (!value(v) || v.empty()) return fail("--assets needs a folder");
      o.assets = v;
    } else if (a == "--seed") {
      // Read into a local first, so that o.seed stays empty unless the option is given; 0 is a
      // seed like any other.
      std::uint64_t seed = 0;
      if (!value(v) || !ParseNumber(v, seed)) return fail("--seed needs a whole number");
      o.seed = seed;
    } else if (a == "--seconds") {
      if (!value(v) || !ParseSeconds(v, o.seconds))
        return fail("--seconds needs a number of seconds");
    } else if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0)
        return fail("--frames needs a number of frames");
    } else if (a == "--script") {
      if (!value(v) || v.empty()) return fail("--script needs a file");
      o.script = v;
    } else if (a == "--screenshot") {
      if (!value(v) || v.empty()) return fail("--screenshot needs a file");
      o.screenshot = v;
    } else if (a == "--window") {
      // A missing value and a missing x both end as npos, which is tested before x is used to cut
      // the text. "540x960" splits at 3 into 540 and 960; "540x960x2" fails because "960x2" is not
      // a number.
      auto x = value(v) ? v.find('x') : std::string::npos;
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
          !ParseNumber(v.substr(x + 1), h) || w < 90 || h < 160 || w > 16384 || h > 16384)
        return fail("--window needs a size WxH, from 90x160 to 16384x16384");
      o.windowWidth = w;
      o.windowHeight = h;
    } else if (a == "--lang") {
      if (!value(v) || (v != "en" && v != "zh")) return fail("--lang needs en or zh");
      o.language = v;
    } else if (a == "--autoplay") {
      o.autoplay = true;
      // The stages are optional: in "--autoplay --seed 5" the next argument starts with "--", so
      // it is left for the loop and every stage is played. The range itself is checked later, when
      // the bot starts.
      if (i + 1 < args.size() && !args[i + 1].starts_with("--")) o.autoplayStages = args[++i];
    } else if (a == "--bot-mistakes") {
      if (!value(v) || !ParseSeconds(v, o.botMistakes) || o.botMistakes > 1)
        return fail("--bot-mistakes needs a number from 0 to 1");
    } else {
      return fail("unknown option " + a);
    }
  }
  if (o.botMistakes > 0 && !o.autoplay) return fail("--bot-mistakes needs --autoplay");
  return o;
}

std::filesystem::path DefaultDataDir() {
  // A variable that is set but empty counts as unset; otherwise the folder would become a relative
  // path.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "parvelo";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "parvelo";
  return std::filesystem::current_path() / "parvelo-data";
}

std::filesystem::path DefaultAssets() {
  if (const char* env = std::getenv("PARVELO_ASSETS"); env && *env) return env;
#ifdef PARVELO_BUILTIN_ASSETS
  return PARVELO_BUILTIN_ASSETS;
#else
  return "assets";
#endif
}

}  // namespace app
