// save_check DATA_DIR: says whether the save files under DATA_DIR/Datas are whole, reading
// them as the game does but changing nothing. Exit 0 when they are, 1 with one line per
// problem (file and place) when not, 2 on a bad command line.
#include <iostream>

#include "SaveCheck.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: save_check DATA_DIR\n";
    return 2;
  }
  auto saves = save_check::Read(argv[1]);
  for (auto& p : saves.problems) std::cout << p << "\n";
  if (!saves.problems.empty()) return 1;
  std::cout << "save_check: " << argv[1] << ": whole";
  if (saves.player)
    std::cout << "; " << (saves.player->stageData ? saves.player->stageData->Size() : 0)
              << " stages won, " << saves.player->totalXP << " experience";
  if (saves.bag) std::cout << "; " << saves.Gold() << " gold";
  for (auto& t : saves.tempFiles) std::cout << "; a cut-off write left " << t;
  std::cout << "\n";
  return 0;
}
