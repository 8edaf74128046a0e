// A quick model of one stage for the bot: the belt's timing, the forbidden parcels'
// places, the car swaps and the bot's packing solver, without a scene. It plays a
// stage in about a millisecond, so that a generated stage can be proven winnable
// before a player sees it.
#pragma once

#include <cstdint>

#include "data/StageTools.hpp"

namespace app {

struct ModelResult {
  bool win = false;
  std::int32_t loaded = 0;
  std::int32_t cars = 0;  // cars used
};

// Plays `stage` as the careful bot would; `seed` decides the parcels. Shapes and cars
// come from the loaded tables; a stage naming a missing one is lost.
ModelResult PlayStageModel(const StageItem& stage, std::uint64_t seed);

}  // namespace app
