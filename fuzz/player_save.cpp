// The player record file (Datas/PlayerData.json).
#include "SaveFuzz.hpp"
#include "progress/PlayerData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzSaveFile<PlayerData>("PlayerData", data, size);
}
