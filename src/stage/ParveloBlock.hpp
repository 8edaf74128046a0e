// The records that pass a parcel around: what a parcel controller is built
// from, and what the parcel factory hands out.
#pragma once

#include <cstdint>
#include <string>

#include "data/BaseBlockDataTools.hpp"
#include "engine/Object.hpp"

class ParveloBlockCotroller;

// What a parcel controller is initialised with.
struct ParveloBlockData {
  std::int32_t id = 0;       // the parcel's unique id
  std::int32_t blockID = 0;  // shape id
  CellGrid sourceData;       // the shape's cell grid
  std::string imageSource;   // resource path of the picture
};

// A parcel as the factory hands it out.
struct ParveloBlock {
  std::int32_t id = 0;
  engine::Weak<ParveloBlockCotroller> blockController;
  const BaseBlockDataItem* itemData = nullptr;  // row of the shape table (lives as long as it)
  std::int32_t picIndex = 0;                    // index into itemData->picIDs / picPaths
  std::int32_t bagID = 0;                       // not used
};
