/*
 * All loading calls end in LoadCarbyCarDataItem, which builds the node with its two containers and
 * then starts the car's own initialisation. Despite their names, LoadCarsSync and LoadCarSync take
 * the asynchronous route, while LoadCar takes the immediate one. A layout missing from the table
 * stops in LoadCarBase, before any node is made.
 */
#include "stage/CarLoader.hpp"

#include <memory>
#include <string>

#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "stage/ParveloStageSceneMgr.hpp"

void CarLoader::LoadCarsSync(const std::vector<std::int32_t>& baseBoardIDs,
                             CarsLoaded loadFinished) {
  // Shared by the callbacks, because they may run after this function has returned.
  auto finished = std::make_shared<std::vector<engine::Weak<ParveloCar>>>();
  const std::size_t expected = baseBoardIDs.size();
  for (auto id : baseBoardIDs)
    LoadCarBase(id, true, [finished, expected, loadFinished](ParveloCar* car) {
      finished->emplace_back(car);
      // The count must reach the number of ids, so an empty list or an unknown id means
      // loadFinished does not run. GameCtl::CheckStagePlayable turns such stages away beforehand.
      if (finished->size() == expected && loadFinished) loadFinished(*finished);
    });
}

ParveloCar* CarLoader::LoadCar(std::int32_t baseBoardID) {
  return LoadCarBase(baseBoardID, false, nullptr);
}

void CarLoader::LoadCarSync(std::int32_t baseBoardID, CarLoaded loadFinished) {
  LoadCarBase(baseBoardID, true, std::move(loadFinished));
}

ParveloCar* CarLoader::LoadCarBase(std::int32_t baseBoardID, bool isAsync, CarLoaded loadFinished) {
  const CarDataItem* item = CarDataTools::Instance().GetCarDataItem(baseBoardID);
  if (!item) {
    engine::log::Error("CarLoader: car layout " + std::to_string(baseBoardID) +
                       " is not in the car table");
    return nullptr;
  }
  return LoadCarbyCarDataItem(*item, isAsync, std::move(loadFinished));
}

ParveloCar* CarLoader::LoadCarbyCarDataItem(const CarDataItem& dataItem, bool isAsync,
                                            CarLoaded loadFinished) {
  ParveloCarData carData;
  carData.id = dataItem.id;
  carData.sourceData = dataItem.BlockDataList;

  auto* sceneMgr = ParveloStageSceneMgr::Instance();
  engine::Node* parent = sceneMgr ? sceneMgr->CarMapContainer.Get() : nullptr;
  engine::Node* node = engine::Node::Create("BaseBoard" + std::to_string(dataItem.id), parent);
  node->LocalPosition({0, 0, 0});
  node->LocalRotation(engine::Quat::Identity());
  node->LocalScale({1, 1, 1});
  engine::Node* blocks = engine::Node::Create("CarBlockContainer", node);
  engine::Node* items = engine::Node::Create("CarItemContainer", node);

  auto* car = node->AddComponent<ParveloCar>();
  // Both containers are set before initialisation starts, so the car has them while it is being
  // filled.
  car->carBlockContainer = blocks;
  car->carItemContainer = items;
  // loadFinished is used only on the asynchronous route; an immediate load leaves it uncalled.
  if (isAsync)
    car->InitCarDataAsync(carData, std::move(loadFinished));
  else
    car->InitCarData(carData);
  return car;
}
