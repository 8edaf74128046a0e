// Input scripts (--script): the reader, then the runner over a stand-in game for a
// bounded number of frames. A refused script names its line; a script that runs
// only ever hands the game finite pointer positions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.hpp"
#include "app/InputScript.hpp"

namespace {

constexpr int kMaxFrames = 2000;

std::size_t LineCount(const std::string& text) {
  std::size_t lines = 1;
  for (char c : text)
    if (c == '\n') ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::Bytes(data, size);
  app::ScriptError error;
  auto script = app::ParseScript(text, &error);
  if (!script) {
    if (error.line < 1 || static_cast<std::size_t>(error.line) > LineCount(text))
      fuzz::Fail("a refused script names no line of it: " + std::to_string(error.line));
    if (error.message.empty()) fuzz::Fail("a refused script without a message");
    return 0;
  }
  for (auto& command : *script)
    if (command.line < 1 || static_cast<std::size_t>(command.line) > LineCount(text))
      fuzz::Fail("a command without its line");

  bool quit = false;
  app::ScriptWorld world;
  // Names of even length stand for nodes that exist.
  world.nodeCentre = [](const std::string& path) -> std::optional<engine::Vec2> {
    if (path.size() % 2) return std::nullopt;
    return engine::Vec2{static_cast<float>(path.size()), 10.0f};
  };
  world.canvasToScreen = [](engine::Vec2 p) { return engine::Vec2{p.x * 0.5f, 960 - p.y * 0.5f}; };
  world.inject = [](const engine::PlatformEvent& e) {
    if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y))
      fuzz::Fail("the script handed the game a pointer position that is not a number");
  };
  world.screenshot = [](const std::string& file) { return file.size() % 3 != 0; };
  world.quit = [&quit] { quit = true; };
  // A bot whose stage range is of even length starts, and plays for a while.
  int botFrames = 0;
  world.autoplay = [&botFrames](const std::string& range, std::string* why) {
    if (range.size() % 2) {
      *why = "no such stages";
      return false;
    }
    botFrames = static_cast<int>(range.size()) * 7;
    return true;
  };
  world.botPlaying = [&botFrames] { return botFrames > 0; };
  // A node that exists shows its own name.
  world.nodeText = [](const std::string& path) -> std::optional<std::string> {
    if (path.size() % 2) return std::nullopt;
    return path;
  };

  app::ScriptRunner runner(std::move(*script), std::move(world));
  for (int frame = 0; frame < kMaxFrames && !quit; ++frame) {
    if (!runner.BeforeFrame()) {
      if (!runner.Error() || runner.Error()->line < 1 || runner.Error()->message.empty())
        fuzz::Fail("a failed script run without a message naming its line");
      break;
    }
    if (runner.Finished()) break;
    if (botFrames > 0) --botFrames;
  }
  return 0;
}
