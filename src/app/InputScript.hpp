// Input scripts: taps, holds and drags by UI node name or by canvas point, fed
// into the frame loop as if a finger did them. Replays are scripts too.
//
//   wait S            run S seconds of game time (60 frames a second)
//   waitfor NAME [S]  run until the UI node NAME is active, at most S seconds (default 60)
//   tap NAME          press and release at the centre of the first active UI node NAME
//   hold NAME S       press there, keep the press S seconds, release
//   press NAME | press X Y
//   move X Y [S]      move the pressed pointer, in one step or over S seconds
//   release
//   screenshot FILE
//   autoplay A-B      the bot plays those stages (at a watchable pace) while the script goes on
//   waitbot [S]       run until the bot has played its stages, at most S seconds (default 600)
//   expect NAME TEXT  fail unless the first active UI node NAME shows TEXT (the rest of the line)
//   expect active NAME | expect inactive NAME
//                     fail unless an active UI node NAME is there / is not there
//   quit
//
// NAME may be a path A/B/C, each name found breadth-first below the one before.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Platform.hpp"

namespace app {

struct ScriptCommand {
  enum class Kind {
    Wait,
    WaitFor,
    Tap,
    Hold,
    Press,
    Move,
    Release,
    Screenshot,
    Autoplay,
    WaitBot,
    ExpectText,
    ExpectActive,
    ExpectInactive,
    Quit
  };
  Kind kind = Kind::Wait;
  int line = 0;
  std::string text;  // the line as written, for messages
  std::string name;  // node path (tap, hold, press by name, expect) or file (screenshot)
  std::string expected;  // the text an expect asks for
  bool byPoint = false;
  engine::Vec2 point;  // canvas point (press X Y, move X Y)
  double seconds = 0;
};

struct ScriptError {
  int line = 0;
  std::string message;
  std::string Describe(const std::string& file) const;
};

// Parses a whole script; on failure returns nothing and fills `error`.
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, ScriptError* error);

// What the runner needs from the running game.
struct ScriptWorld {
  // Screen point of the centre of the first active UI node at `path`, or nothing.
  std::function<std::optional<engine::Vec2>(const std::string& path)> nodeCentre;
  // Screen point of a canvas point.
  std::function<engine::Vec2(engine::Vec2 canvas)> canvasToScreen;
  std::function<void(const engine::PlatformEvent&)> inject;
  std::function<bool(const std::string& file)> screenshot;
  std::function<void()> quit;
  // Starts the bot on the stages "A-B"; false and `error` set when it cannot.
  std::function<bool(const std::string& stages, std::string* error)> autoplay;
  // True while a bot started by `autoplay` still has stages to play.
  std::function<bool()> botPlaying;
  // The text shown by the first active UI node at `path` (its own label, else the
  // first active label below it; "" when it has none), or nothing without such a node.
  std::function<std::optional<std::string>(const std::string& path)> nodeText;
};

class ScriptRunner {
 public:
  ScriptRunner(std::vector<ScriptCommand> commands, ScriptWorld world);
  // Called once before each frame. Returns false when the script failed (see Error()).
  bool BeforeFrame();
  bool Finished() const {
    return next_ >= commands_.size() && framesToWait_ == 0 && !moving_ && !waitingFor_;
  }
  const std::optional<ScriptError>& Error() const { return error_; }

 private:
  bool Start(const ScriptCommand& c);
  bool Reached(const ScriptCommand& c) const;  // a waitfor's node is there, a waitbot's bot done
  void Fail(const ScriptCommand& c, std::string message);
  void Emit(engine::PlatformEvent::Type type, engine::Vec2 at);

  std::vector<ScriptCommand> commands_;
  ScriptWorld world_;
  std::size_t next_ = 0;
  std::int64_t framesToWait_ = 0;
  // waitfor and waitbot: the command and the frames it may still take.
  const ScriptCommand* waitingFor_ = nullptr;
  std::int64_t waitForLeft_ = 0;
  bool releaseAfterWait_ = false;
  bool pressed_ = false;
  engine::Vec2 pointer_;
  // A move over several frames.
  bool moving_ = false;
  engine::Vec2 moveFrom_, moveTo_;
  std::int64_t moveFrames_ = 0, moveDone_ = 0;
  std::optional<ScriptError> error_;
};

}  // namespace app
