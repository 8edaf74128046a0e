#include "StageLines.hpp"

namespace killtest {

void Take(Promise& p, const StageLine& line) {
  if (!line.saved) {
    if (line.win) p.maybeStars[line.stage] = line.hearts;
    p.maybeXp = line.xp;
    p.goldUnknown = true;
    p.lastLineGold = p.lastLineXp = -1;
    return;
  }
  // Saved: everything up to this line is in the files.
  for (auto& [stage, hearts] : p.maybeStars) p.stars[stage] = hearts;
  p.maybeStars.clear();
  p.maybeXp = -1;
  if (line.win) p.stars[line.stage] = line.hearts;
  p.xp = line.xp;
  p.gold = line.gold;
  p.goldUnknown = false;
  p.lastLineGold = line.gold;
  p.lastLineXp = line.xp;
}

}  // namespace killtest
