/*
 * Builds a car's load cells from a layout grid and then shifts the car so that the cells' bounding
 * rectangle is centred on its parent. The immediate and the asynchronous path both go through
 * CreateParveloIslandItem and SetItemPos. They differ in when centring happens: right after the
 * loops, or when a shared counter shows that the last load has reported.
 */
#include "stage/ParveloCar.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "data/Constances.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "framework/TimerTools.hpp"
#include "stage/CellCenters.hpp"
#include "stage/ParveloBlockCotroller.hpp"

using net::quillfen::ResourceLoadTools;

engine::Vec3 ParveloCar::CarCenter() const {
  return cell_centers::Mean(parveloBlockItems);
}

engine::Vec3 ParveloCar::CarImageCenter() const {
  return cell_centers::BoundsCenter(parveloBlockItems);
}

void ParveloCar::InitCarData(const ParveloCarData& carData) {
  id = carData.id;
  parveloBlockItems.clear();
  for (std::size_t i = 0; i < carData.sourceData.size(); ++i)
    for (std::size_t j = 0; j < carData.sourceData[i].size(); ++j)
      if (carData.sourceData[i][j] == 1)
        CreateParveloIslandItem(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), true,
                                false, nullptr);
  CenterCar();
}

// Counts one report per occupied cell, including loads that failed, so a missing template leaves a
// gap in the car but does not hold up loadFinished.
void ParveloCar::InitCarDataAsync(const ParveloCarData& carData,
                                  std::function<void(ParveloCar*)> loadFinished) {
  id = carData.id;
  parveloBlockItems.clear();
  struct Count {
    int loaded = 0;
    int total = 0;
  };
  // Shared by the callbacks, which outlive this call. Total is complete only after the loops, so
  // the loads have to report after that, in a later frame.
  auto count = std::make_shared<Count>();
  engine::Weak<ParveloCar> self(this);
  auto cellDone = [count, self, loadFinished] {
    count->loaded += 1;
    if (count->loaded != count->total) return;
    auto* car = self.Get();
    if (!car) return;
    car->CenterCar();
    if (loadFinished) loadFinished(car);
  };
  for (std::size_t i = 0; i < carData.sourceData.size(); ++i)
    for (std::size_t j = 0; j < carData.sourceData[i].size(); ++j)
      if (carData.sourceData[i][j] == 1) {
        count->total += 1;
        CreateParveloIslandItem(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), true,
                                true, cellDone);
      }
  if (count->total == 0) {
    // A layout without cells would never report; stages refuse such cars before they
    // load, so this only keeps a bad car from stalling whoever waits for it.
    engine::log::Error("ParveloCar: car layout " + std::to_string(id) + " has no cell");
    // With total set to 1, the single delayed cellDone call brings loaded to 1 and passes the
    // check, so the caller still hears back in a later frame.
    count->total = 1;
    net::quillfen::TimerTools::Instance().AddFrameTask(cellDone, 1, 1);
  }
}

void ParveloCar::CreateParveloIslandItem(std::int32_t i, std::int32_t j, bool isHave, bool isAsync,
                                         std::function<void()> loadFinished) {
  engine::Node* container = carItemContainer.Get();
  const std::string_view path = Constances::ParveloIsland_ParveloCarItemPrefabPath;
  if (!isAsync) {
    engine::Node* cell = ResourceLoadTools::Instance().Load<engine::Node>(path, container);
    if (cell)
      SetItemPos(cell, i, j, isHave);
    else
      engine::log::Error("ParveloCar: no template \"" + std::string(path) + "\"");
    if (loadFinished) loadFinished();
    return;
  }
  engine::Weak<ParveloCar> self(this);
  ResourceLoadTools::Instance().LoadPrefabAsync(
      path,
      [self, i, j, isHave, loadFinished, path](engine::Node* cell) {
        auto* car = self.Get();
        // The car went away during the load: the cell has no owner, so it is destroyed, and
        // nothing is reported.
        if (!car) {
          if (cell) cell->Destroy();
          return;
        }
        if (cell)
          car->SetItemPos(cell, i, j, isHave);
        else
          engine::log::Error("ParveloCar: no template \"" + std::string(path) + "\"");
        if (loadFinished) loadFinished();
      },
      container);
}

void ParveloCar::SetItemPos(engine::Node* itemObj, std::int32_t i, std::int32_t j, bool isHave) {
  if (auto* container = carItemContainer.Get(); container && itemObj->Parent() != container)
    itemObj->SetParent(container);
  // Uses the car's own isize and jsize, 9 by default, not the layout's size: cell (4, 4) sits at
  // the origin and cell (0, 0) at (-8, 0, 8). CenterCar evens out layouts that fill just part of
  // that grid.
  itemObj->LocalPosition(ParveloBlockCotroller::CellPosition(i, j, isize, jsize));
  itemObj->LocalScale({1, 1, 1});
  auto* cell = itemObj->GetComponent<ParveloCarItem>();
  if (!cell) cell = itemObj->AddComponent<ParveloCarItem>();
  ParveloCarItemData data;
  data.isLock = !isHave;
  data.i = i;
  data.j = j;
  cell->InitCarItem(data);
  // After asynchronous loads the order is that of arrival, so a cell should be identified by its i
  // and j, not by its index.
  parveloBlockItems.emplace_back(cell);
}

void ParveloCar::CenterCar() {
  // The centre is taken in the car container's frame, so that a container moved by
  // the drive-in animation still gets its car centred on its own origin.
  engine::Node* node = GetNode();
  engine::Vec3 center = CarImageCenter();
  engine::Node* parent = node->Parent();
  engine::Vec3 origin = parent ? parent->Position() : engine::Vec3{};
  // Expects the node to stand on its parent's origin. With the origin at x = 10 and the cells'
  // centre at x = 7, local.x is -3 and the node moves to 13, which brings the centre to 10.
  // Running it again on a centred car would give 0 and undo the shift.
  engine::Vec3 local = center - origin;
  // CarImageCenter reports y = 0, so a raised container would otherwise push the car off its
  // height.
  local.y = 0;
  node->Position(origin - local);
}
