// Builds the cars of a stage from their layouts, at once or asynchronously.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "data/CarDataTools.hpp"
#include "framework/SingletonBase.hpp"
#include "stage/ParveloCar.hpp"

class CarLoader : public net::quillfen::SingletonBase<CarLoader> {
 public:
  using CarsLoaded = std::function<void(std::vector<engine::Weak<ParveloCar>>)>;
  using CarLoaded = std::function<void(ParveloCar*)>;

  // One car per id, asynchronously; when the last one is complete `loadFinished`
  // runs once with all of them, in the order they finished.
  void LoadCarsSync(const std::vector<std::int32_t>& baseBoardIDs, CarsLoaded loadFinished);
  // One car, cells created at once.
  ParveloCar* LoadCar(std::int32_t baseBoardID);
  // One car, asynchronously.
  void LoadCarSync(std::int32_t baseBoardID, CarLoaded loadFinished);
  // Null when the layout is not in the car table.
  ParveloCar* LoadCarBase(std::int32_t baseBoardID, bool isAsync, CarLoaded loadFinished);
  // Creates the car node "BaseBoard<id>" under the scene's car container and starts
  // filling it; the car is returned at once (its cells may still be loading).
  ParveloCar* LoadCarbyCarDataItem(const CarDataItem& dataItem, bool isAsync,
                                   CarLoaded loadFinished);

 private:
  friend class net::quillfen::SingletonBase<CarLoader>;
  CarLoader() = default;
};
