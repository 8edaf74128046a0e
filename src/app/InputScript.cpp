/*
 * Turns the text of an input script into commands and plays them frame by frame as the events of
 * one pointer. ParseScript reads the whole text first and hands over no commands if a single line
 * is malformed. ScriptRunner counts time in calls of BeforeFrame, so it needs one call per frame.
 * Each call first carries on what is under way (a move, a wait for a condition, a countdown) and
 * only then lets Start begin further commands. The runner reaches the game through the functions
 * of ScriptWorld, and the first failure is kept and ends the run.
 */
#include "app/InputScript.hpp"

#include <cmath>
#include <sstream>

namespace app {

namespace {

// Script seconds are turned into frames at this fixed rate, not measured on a clock: "wait 1"
// lasts 60 frames, which is two seconds when the game runs at 30 frames a second.
constexpr double kFramesPerSecond = 60.0;
// Canvas points may lie off the 1080 x 1920 canvas, but not so far that they stop
// being numbers the game can compute with.
constexpr double kMaxCoordinate = 100000;

// Rounds to the nearest frame, so a short time can become none: 0.5 s gives 30 frames, 0.008 s
// gives 0. Callers that need at least one frame must see to it themselves.
std::int64_t FramesOf(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * kFramesPerSecond));
}

// The number must fill the whole word, so "1.5s" is refused, and so are "inf" and "nan", which
// strtod itself accepts. `out` may be overwritten even when the result is false.
bool ReadNumber(const std::string& word, double& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size() && std::isfinite(out);
}

bool ReadCoordinate(const std::string& word, double& out) {
  return ReadNumber(word, out) && std::fabs(out) <= kMaxCoordinate;
}

}  // namespace

std::string QuoteShort(std::string_view text) {
  constexpr std::size_t kMax = 60;
  if (text.size() <= kMax) return "\"" + std::string(text) + "\"";
  // text[cut] is the first byte left out. If it continues a character, the cut moves back to that
  // character's first byte, which drops the character whole: one lying on bytes 59 and 60 moves
  // the cut from 60 to 59.
  std::size_t cut = kMax;
  // Not in the middle of a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) +
         " bytes)";
}

namespace {

// Where the comment of a line starts: at the first '#' that is not between a pair of
// double quotes (an expected text in quotes may hold one).
std::size_t CommentAt(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#') return i;
    // A quote without a partner counts as an ordinary character, so a '#' after it still starts a
    // comment.
    if (line[i] != '"') continue;
    std::size_t close = line.find('"', i + 1);
    if (close != std::string_view::npos) i = close;
  }
  return std::string_view::npos;
}

}  // namespace

std::string ScriptError::Describe(const std::string& file) const {
  return file + ":" + std::to_string(line) + ": " + message;
}

std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, ScriptError* error) {
  using K = ScriptCommand::Kind;
  std::vector<ScriptCommand> out;
  // A byte-order mark, as some editors write, is no part of the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream in(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size())
                                                         : text);
  std::string raw;
  int lineNo = 0;
  // Reads lineNo when it is called, so the error names the line being parsed at that moment.
  auto fail = [&](std::string why) -> std::optional<std::vector<ScriptCommand>> {
    if (error) *error = {lineNo, std::move(why)};
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = raw.substr(0, CommentAt(raw));
    // Splitting into words would drop the carriage return by itself, but the text of "expect" is
    // cut from `line`: without this, a file with CRLF line ends would expect "200\r" instead of
    // "200".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    // Blank and comment-only lines give no command, yet they have been counted above, so line
    // numbers match the file.
    if (w.empty()) continue;
    ScriptCommand c;
    c.line = lineNo;
    c.text = line;
    const std::string& cmd = w[0];
    // Gives -1 for a word that is no number, is negative or exceeds 1e6; callers test for a result
    // below 0.
    auto seconds = [&](const std::string& word, const char* what) {
      double s = 0;
      if (!ReadNumber(word, s) || s < 0 || s > 1e6) return -1.0;
      (void)what;
      return s;
    };
    if (cmd == "wait") {
      if (w.size() != 2 || (c.seconds = seconds(w[1], "wait")) < 0)
        return fail("wait needs a number of seconds: wait S");
      c.kind = K::Wait;
    } else if (cmd == "waitfor") {
      // The default limit, which stands unless a third word replaces it in the condition below.
      c.seconds = 60;
      if ((w.size() != 2 && w.size() != 3) ||
          (w.size() == 3 && (c.seconds = seconds(w[2], "waitfor")) < 0))
        return fail("waitfor needs a node name and optional seconds: waitfor NAME [S]");
      c.kind = K::WaitFor;
      c.name = w[1];
    } else if (cmd == "tap") {
      if (w.size() != 2) return fail("tap needs one node name: tap NAME");
      c.kind = K::Tap;
      c.name = w[1];
    } else if (cmd == "hold") {
      if (w.size() != 3 || (c.seconds = seconds(w[2], "hold")) < 0)
        return fail("hold needs a node name and seconds: hold NAME S");
      c.kind = K::Hold;
      c.name = w[1];
    } else if (cmd == "press") {
      c.kind = K::Press;
      if (w.size() == 2) {
        c.name = w[1];
      } else if (w.size() == 3) {
        double x, y;
        if (!ReadCoordinate(w[1], x) || !ReadCoordinate(w[2], y))
          return fail("press X Y needs two numbers from -100000 to 100000");
        c.byPoint = true;
        c.point = {static_cast<float>(x), static_cast<float>(y)};
      } else {
        return fail("press needs a node name or a point: press NAME | press X Y");
      }
    } else if (cmd == "move") {
      double x, y;
      if ((w.size() != 3 && w.size() != 4) || !ReadCoordinate(w[1], x) || !ReadCoordinate(w[2], y))
        return fail(
            "move needs a point (numbers from -100000 to 100000) and optional seconds: "
            "move X Y [S]");
      c.kind = K::Move;
      c.point = {static_cast<float>(x), static_cast<float>(y)};
      if (w.size() == 4 && (c.seconds = seconds(w[3], "move")) < 0)
        return fail("move needs a number of seconds: move X Y [S]");
    } else if (cmd == "release") {
      if (w.size() != 1) return fail("release takes nothing");
      c.kind = K::Release;
    } else if (cmd == "screenshot") {
      if (w.size() != 2) return fail("screenshot needs one file name: screenshot FILE");
      c.kind = K::Screenshot;
      c.name = w[1];
    } else if (cmd == "autoplay") {
      if (w.size() != 2) return fail("autoplay needs the stages: autoplay A-B");
      c.kind = K::Autoplay;
      c.name = w[1];
    } else if (cmd == "waitbot") {
      c.seconds = 600;
      if (w.size() > 2 || (w.size() == 2 && (c.seconds = seconds(w[1], "waitbot")) < 0))
        return fail("waitbot takes optional seconds: waitbot [S]");
      c.kind = K::WaitBot;
    } else if (cmd == "expect") {
      // Only exactly three words make this form. "expect active Gold" checks that the node Gold is
      // active, while "expect active two words" has four and checks the text of a node called
      // "active".
      if (w.size() == 3 && (w[1] == "active" || w[1] == "inactive")) {
        c.kind = w[1] == "active" ? K::ExpectActive : K::ExpectInactive;
        c.name = w[2];
      } else {
        if (w.size() < 3)
          return fail(
              "expect needs a node name and a text, or active|inactive and a node name: "
              "expect NAME TEXT | expect active NAME | expect inactive NAME");
        // The text is the rest of the line after the name, spaces inside kept; in double
        // quotes it is what stands between them.
        std::size_t at = line.find(w[0]);
        // The search for the name starts behind the command word, or a node called "e" would be
        // found inside "expect". For "expect Gold 1 200" the name is found at 7, `at` becomes 11,
        // and the text runs from 12 to the end: "1 200".
        at = line.find(w[1], at + w[0].size()) + w[1].size();
        std::size_t from = line.find_first_not_of(" \t", at);
        std::size_t to = line.find_last_not_of(" \t");
        c.kind = K::ExpectText;
        c.name = w[1];
        c.expected = line.substr(from, to + 1 - from);
        // The size check keeps a lone quote from serving as both the opening and the closing one.
        // Quotes are the way to expect spaces at either end of a text, which are trimmed
        // otherwise.
        if (c.expected.size() >= 2 && c.expected.front() == '"' && c.expected.back() == '"')
          c.expected = c.expected.substr(1, c.expected.size() - 2);
      }
    } else if (cmd == "quit") {
      if (w.size() != 1) return fail("quit takes nothing");
      c.kind = K::Quit;
    } else {
      return fail("unknown command " + QuoteShort(cmd));
    }
    out.push_back(std::move(c));
  }
  return out;
}

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, ScriptWorld world)
    : commands_(std::move(commands)), world_(std::move(world)) {}

// Only records the error; the caller must still return false. The command's own text is added,
// shortened, so the message can be understood without opening the script.
void ScriptRunner::Fail(const ScriptCommand& c, std::string message) {
  error_ = ScriptError{c.line, std::move(message) + " (" + QuoteShort(c.text) + ")"};
}

// Remembers the position in pointer_, since a release happens where the pointer last was and a
// timed move starts from there.
void ScriptRunner::Emit(engine::PlatformEvent::Type type, engine::Vec2 at) {
  engine::PlatformEvent e;
  e.type = type;
  e.pointer = 0;
  e.position = at;
  pointer_ = at;
  world_.inject(e);
}

// Without a botPlaying function there is no bot to wait for, so the wait counts as over.
bool ScriptRunner::Reached(const ScriptCommand& c) const {
  if (c.kind == ScriptCommand::Kind::WaitBot) return !world_.botPlaying || !world_.botPlaying();
  return world_.nodeCentre(c.name).has_value();
}

// False means failure only. A script that has run out of commands still returns true, and the
// caller asks Finished() to learn of the end.
bool ScriptRunner::BeforeFrame() {
  using K = ScriptCommand::Kind;
  using T = engine::PlatformEvent::Type;
  if (error_) return false;
  // Start has already sent the first step of the move. A move of 0.1 s has 6 steps: Start sends
  // 1/6 of the way, and the next five frames send 2/6 to 6/6. The following command waits for the
  // frame after that.
  if (moving_) {
    ++moveDone_;
    float t = static_cast<float>(moveDone_) / static_cast<float>(moveFrames_);
    Emit(T::PointerMove, moveFrom_ + (moveTo_ - moveFrom_) * t);
    if (moveDone_ >= moveFrames_) moving_ = false;
    return true;
  }
  if (waitingFor_) {
    if (!Reached(*waitingFor_)) {
      // Start has checked once before the count begins. With a limit of 1 s the count is 60: sixty
      // further checks may miss, and the 61st takes it to -1 and fails.
      if (--waitForLeft_ >= 0) return true;
      std::ostringstream why;
      if (waitingFor_->kind == ScriptCommand::Kind::WaitBot)
        why << "the bot still plays after " << waitingFor_->seconds << " s";
      else
        why << "no active UI node \"" << waitingFor_->name << "\" within " << waitingFor_->seconds
            << " s";
      Fail(*waitingFor_, why.str());
      waitingFor_ = nullptr;
      return false;
    }
    // No return here: once the condition holds, the next command starts in this same frame.
    waitingFor_ = nullptr;
  }
  if (framesToWait_ > 0) {
    // A plain wait that reaches 0 goes on to the next command at once, so after "wait 0.5" the
    // next command runs 30 frames after the wait began.
    if (--framesToWait_ > 0) return true;
    if (releaseAfterWait_) {
      releaseAfterWait_ = false;
      pressed_ = false;
      // Releases at the last position sent, not at the node's present centre: a node that moved
      // while held is not followed. Returning keeps the next command out of the release's frame.
      Emit(T::PointerUp, pointer_);
      return true;
    }
  }
  // Run commands until one takes frames.
  while (next_ < commands_.size()) {
    const ScriptCommand& c = commands_[next_++];
    if (!Start(c)) return false;
    // Pointer commands end the turn so that two pointer events never share a frame. Press, release
    // and a move of one frame leave no waiting state behind, so they must be named here.
    // Expectations, screenshots and waits of no frames let the loop run on.
    if (framesToWait_ > 0 || moving_ || waitingFor_ || c.kind == K::Tap || c.kind == K::Press ||
        c.kind == K::Release || c.kind == K::Move)
      return true;
  }
  return true;
}

bool ScriptRunner::Start(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  using T = engine::PlatformEvent::Type;
  // Finds the screen position to press. A node is looked up only now, when its command runs, so
  // earlier commands may have brought it up.
  auto where = [&](engine::Vec2& out) {
    if (c.byPoint) {
      out = world_.canvasToScreen(c.point);
      return true;
    }
    auto p = world_.nodeCentre(c.name);
    if (!p) {
      Fail(c, "no active UI node \"" + c.name + "\"");
      return false;
    }
    out = *p;
    return true;
  };
  engine::Vec2 at;
  switch (c.kind) {
    case K::Wait:
      framesToWait_ = FramesOf(c.seconds);
      return true;
    case K::WaitFor:
    case K::WaitBot:
      // Checked before each frame from this one on: what is already so passes at once.
      if (Reached(c)) return true;
      // Points into commands_, so that vector must not change while the script runs.
      waitingFor_ = &c;
      waitForLeft_ = FramesOf(c.seconds);
      return true;
    case K::Tap:
    case K::Hold:
    case K::Press:
      if (pressed_) {
        Fail(c, "the pointer is already pressed; release it first");
        return false;
      }
      if (!where(at)) return false;
      Emit(T::PointerDown, at);
      pressed_ = true;
      if (c.kind == K::Press) return true;
      // The release comes in a later frame, so the press is seen on its own.
      framesToWait_ = c.kind == K::Tap ? 1 : std::max<std::int64_t>(1, FramesOf(c.seconds));
      // Makes the countdown in BeforeFrame end with a release; without it the countdown would be a
      // plain wait and the pointer would stay down. A tap and "hold NAME 0" both release one frame
      // after the press.
      releaseAfterWait_ = true;
      return true;
    case K::Move: {
      if (!pressed_) {
        Fail(c, "move needs a pressed pointer (press first)");
        return false;
      }
      engine::Vec2 to = world_.canvasToScreen(c.point);
      std::int64_t frames = FramesOf(c.seconds);
      // A move without seconds, or of at most one frame, jumps to its goal in a single event. Zero
      // frames must not reach the branch below, which divides by the count.
      if (frames <= 1) {
        Emit(T::PointerMove, to);
      } else {
        moving_ = true;
        moveFrom_ = pointer_;
        moveTo_ = to;
        moveFrames_ = frames;
        moveDone_ = 1;
        Emit(T::PointerMove,
             moveFrom_ + (moveTo_ - moveFrom_) * (1.0f / static_cast<float>(frames)));
      }
      return true;
    }
    case K::Release:
      if (!pressed_) {
        Fail(c, "release without a press");
        return false;
      }
      pressed_ = false;
      Emit(T::PointerUp, pointer_);
      return true;
    case K::Screenshot:
      if (!world_.screenshot(c.name)) {
        Fail(c, "cannot write the screenshot " + c.name);
        return false;
      }
      return true;
    case K::Autoplay: {
      // Stays as the reason when the world has no autoplay function; otherwise that function may
      // replace it with its own.
      std::string why = "no bot here";
      if (!world_.autoplay || !world_.autoplay(c.name, &why)) {
        Fail(c, "cannot start the bot: " + why);
        return false;
      }
      // Does not wait for the bot: the next command follows in the same frame, and "waitbot" is
      // what holds the script until the bot is done.
      return true;
    }
    case K::ExpectText: {
      std::optional<std::string> shown =
          world_.nodeText ? world_.nodeText(c.name) : std::optional<std::string>();
      // No value means no active node, which is reported apart from a node that shows the wrong
      // text. The comparison below is exact, including case and spaces.
      if (!shown) {
        Fail(c, "expected " + QuoteShort(c.name) + " to show " + QuoteShort(c.expected) +
                    ", found no active UI node " + QuoteShort(c.name));
        return false;
      }
      if (*shown != c.expected) {
        Fail(c, "expected " + QuoteShort(c.name) + " to show " + QuoteShort(c.expected) +
                    ", found " + QuoteShort(*shown));
        return false;
      }
      return true;
    }
    case K::ExpectActive:
    case K::ExpectInactive: {
      // Only whether there is an answer matters here, not the text: an active node without a label
      // must still give a value, an empty one. A world without nodeText is asked for the node's
      // centre instead.
      bool active = world_.nodeText ? world_.nodeText(c.name).has_value()
                                    : world_.nodeCentre(c.name).has_value();
      bool wanted = c.kind == K::ExpectActive;
      if (active != wanted) {
        Fail(c, "expected " + QuoteShort(c.name) + " to be " + (wanted ? "active" : "inactive") +
                    ", found it " + (active ? "active" : "inactive"));
        return false;
      }
      return true;
    }
    case K::Quit:
      world_.quit();
      // Skips whatever follows "quit", as the loop in BeforeFrame would otherwise go on with it in
      // this same frame.
      next_ = commands_.size();
      return true;
  }
  return true;
}

}  // namespace app
