// A car: the grid of load cells built from a car layout, and the container the
// loaded parcels rest in. Cells are laid out as in a 9 x 9 grid, 2 units apart,
// and the whole car is then centred on its container's origin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "stage/ParveloCarItem.hpp"

struct ParveloCarData {
  std::int32_t id = 0;
  CellGrid sourceData;
  std::string baseImg;  // not used
};

class ParveloCar : public engine::Component {
 public:
  std::int32_t id = 0;
  std::vector<engine::Weak<ParveloCarItem>> parveloBlockItems;  // in the order placed
  engine::Weak<engine::Node> carBlockContainer;                 // "CarBlockContainer"
  engine::Weak<engine::Node> carItemContainer;                  // "CarItemContainer"
  std::int32_t isize = 9;
  std::int32_t jsize = 9;

  // Average of the cells' world positions.
  engine::Vec3 CarCenter() const;
  // Centre of the cells' bounding rectangle on the ground plane (y = 0).
  engine::Vec3 CarImageCenter() const;

  // Builds every cell at once and centres the car.
  void InitCarData(const ParveloCarData& carData);
  // Builds the cells through asynchronous loads; once the last one is placed the
  // car is centred and `loadFinished` runs (in a later frame).
  void InitCarDataAsync(const ParveloCarData& carData,
                        std::function<void(ParveloCar*)> loadFinished);

 private:
  void CreateParveloIslandItem(std::int32_t i, std::int32_t j, bool isHave, bool isAsync,
                               std::function<void()> loadFinished);
  void SetItemPos(engine::Node* itemObj, std::int32_t i, std::int32_t j, bool isHave);
  void CenterCar();
};
