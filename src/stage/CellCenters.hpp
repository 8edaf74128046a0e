// Centres of a set of cells (a parcel's or a car's), shared by parcels and cars.
#pragma once

#include <algorithm>
#include <limits>

#include "engine/Math.hpp"
#include "engine/Node.hpp"

namespace cell_centers {

// Mean of the cells' positions: world positions, or local ones with local = true.
template <class Cells>
engine::Vec3 Mean(const Cells& cells, bool local = false) {
  engine::Vec3 sum;
  int n = 0;
  for (auto& item : cells)
    if (auto* cell = item.Get()) {
      sum += local ? cell->GetNode()->LocalPosition() : cell->GetNode()->Position();
      ++n;
    }
  return n ? sum / static_cast<float>(n) : engine::Vec3{};
}

// Centre of the cells' bounds on the ground (x-z), at height 0.
template <class Cells>
engine::Vec3 BoundsCenter(const Cells& cells) {
  float minX = std::numeric_limits<float>::max(), maxX = std::numeric_limits<float>::lowest();
  float minZ = minX, maxZ = maxX;
  bool any = false;
  for (auto& item : cells)
    if (auto* cell = item.Get()) {
      engine::Vec3 p = cell->GetNode()->Position();
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minZ = std::min(minZ, p.z);
      maxZ = std::max(maxZ, p.z);
      any = true;
    }
  if (!any) return {};
  return {(minX + maxX) / 2, 0, (minZ + maxZ) / 2};
}

}  // namespace cell_centers
