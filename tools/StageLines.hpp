// What the bot's stage lines promise about the files. The bot prints a stage's line
// once its results are saved; a line with "saved":false (the disk refused the writes)
// promises nothing: until a saved line follows, the files may hold its result or the
// one before it. A saved line promises everything up to it.
#pragma once

#include <cstdint>
#include <map>

namespace killtest {

// One stage line of the bot, as read from its output.
struct StageLine {
  std::int32_t stage = 0;
  bool saved = true;
  bool win = false;
  std::int32_t hearts = 0;
  std::int64_t xp = 0;
  std::int64_t gold = 0;
};

struct Promise {
  std::map<std::int32_t, std::int32_t> stars;  // stage -> hearts the files must hold
  std::int64_t xp = 0;                         // experience the files hold at least
  std::int64_t gold = 0;                       // gold promised by the last saved line
  // Results of unsaved lines since the last saved one: the files may hold them.
  std::map<std::int32_t, std::int32_t> maybeStars;
  std::int64_t maybeXp = -1;  // -1: no unsaved line since the last saved one
  bool goldUnknown = false;   // an unsaved line came after the last saved one
  // The last line's gold and experience when it was saved, else -1.
  std::int64_t lastLineGold = -1, lastLineXp = -1;
};

// Folds the next stage line into what is promised.
void Take(Promise& promise, const StageLine& line);

}  // namespace killtest
