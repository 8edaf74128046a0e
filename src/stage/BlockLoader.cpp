/*
 * Turns shape records into parcels, each a ParveloBlock tied to a controller on a node loaded from
 * the parcel template. Callers differ in how the shape is picked: by id, from a list, from a car's
 * shape groups or from a fixed pool. New parcels then go through CreateBlock, which draws the
 * picture and advances the shared id counter; RemakeBlock instead restores a parcel under its
 * former id and picture. Init must run before the stage events can reset the car's group and the
 * counter.
 */
#include "stage/BlockLoader.hpp"

#include <algorithm>
#include <string>

#include "data/CarDataTools.hpp"
#include "data/Constances.hpp"
#include "engine/Application.hpp"
#include "engine/Log.hpp"
#include "engine/Node.hpp"
#include "framework/EventCenter.hpp"
#include "framework/EventKey.hpp"
#include "framework/ResourceLoadTools.hpp"
#include "stage/ParveloBlockCotroller.hpp"
#include "stage/ParveloStageSceneMgr.hpp"

using net::quillfen::EventCenter;
using net::quillfen::EventKey;
using net::quillfen::Listener;

namespace {

// Uniform index in [0, n).
std::size_t Draw(std::size_t n) {
  return static_cast<std::size_t>(engine::Rng().Range(0, static_cast<int>(n)));
}

}  // namespace

void BlockLoader::Init() {
  EventCenter::Instance().AddListener(EventKey::ClearStage,
                                      Listener(this, &BlockLoader::EventKey_ClearStage));
  EventCenter::Instance().AddListener(EventKey::ReflashCar,
                                      Listener(this, &BlockLoader::Event_ReflashCar));
}

// Numbering restarts at 0 here, so the next parcel made is "Block0".
void BlockLoader::EventKey_ClearStage() {
  blocksGroup.reset();
  backBlock.reset();
  id = 0;
}

// Drops only the car's group, so the next request takes up a new one. The id counter runs on, and
// parcels made after the change of car don't repeat earlier numbers.
void BlockLoader::Event_ReflashCar() {
  blocksGroup.reset();
  backBlock.reset();
}

std::shared_ptr<ParveloBlock> BlockLoader::CreateBlock(const BaseBlockDataItem* blockData) {
  if (!blockData) return nullptr;
  auto block = std::make_shared<ParveloBlock>();
  block->picIndex = static_cast<std::int32_t>(Draw(blockData->picPaths.size()));
  block->id = id;
  block->blockController = CreateBlockObj(*blockData, block->picIndex);
  block->itemData = blockData;
  // Advances only after CreateBlockObj, which reads the counter for the node name and the
  // controller data. It also advances when that call failed: if parcel 5 cannot be built, the next
  // one is 6.
  id += 1;
  if (!block->blockController) return nullptr;
  return block;
}

std::shared_ptr<ParveloBlock> BlockLoader::RemakeBlock(std::int32_t parcelID,
                                                      const BaseBlockDataItem* blockData,
                                                      std::int32_t picIndex) {
  if (!blockData || picIndex < 0 ||
      static_cast<std::size_t>(picIndex) >= blockData->picPaths.size())
    return nullptr;
  auto block = std::make_shared<ParveloBlock>();
  block->picIndex = picIndex;
  block->id = parcelID;
  block->itemData = blockData;
  const std::int32_t next = id;
  id = parcelID;  // the node and the controller take the parcel's own id
  block->blockController = CreateBlockObj(*blockData, picIndex);
  // Puts the counter back so that new parcels continue their own sequence: with 12 next, remaking
  // parcel 3 yields "Block3" and the next new parcel is still 12.
  id = next;
  if (!block->blockController) return nullptr;
  return block;
}

std::shared_ptr<ParveloBlock> BlockLoader::CreateBlock(std::int32_t blockID) {
  return CreateBlock(BaseBlockDataTools::Instance().GetBaseBlockDataItem(blockID));
}

std::shared_ptr<ParveloBlock> BlockLoader::CreateOlmpicBlock(
    const std::vector<std::int32_t>& blockIDs) {
  if (blockIDs.empty()) {
    engine::AssertFailed("CreateOlmpicBlock: an empty list of shapes");
    return nullptr;
  }
  return CreateBlock(blockIDs[Draw(blockIDs.size())]);
}

// Takes the parcel's number from the member id, not from an argument, so callers must have it set
// beforehand. Returns null when the template or its controller is absent.
ParveloBlockCotroller* BlockLoader::CreateBlockObj(const BaseBlockDataItem& blockData,
                                                   std::int32_t picIndex) {
  auto* sceneMgr = ParveloStageSceneMgr::Instance();
  engine::Node* parent = sceneMgr ? sceneMgr->BlocksContainer.Get() : nullptr;
  engine::Node* node = net::quillfen::ResourceLoadTools::Instance().Load<engine::Node>(
      Constances::ParveloIsland_ParveloSceneBlockPrefabPath, parent);
  if (!node) {
    engine::log::Error("BlockLoader: no template \"" +
                       std::string(Constances::ParveloIsland_ParveloSceneBlockPrefabPath) + "\"");
    return nullptr;
  }
  node->Name("Block" + std::to_string(id));
  node->LocalPosition({0, 0, 0});
  node->LocalScale({1, 1, 1});
  auto* controller = node->GetComponent<ParveloBlockCotroller>();
  if (!controller) {
    engine::log::Error("BlockLoader: the parcel template has no ParveloBlockCotroller");
    // The node was already loaded, so it has to be destroyed or an unused parcel would stay
    // behind.
    node->Destroy();
    return nullptr;
  }
  ParveloBlockData data;
  data.id = id;
  data.blockID = blockData.id;
  // The cast turns a negative index into a huge one, so the single size test below covers both
  // ends.
  auto index = static_cast<std::size_t>(picIndex);
  data.imageSource = index < blockData.picPaths.size() ? blockData.picPaths[index] : "";
  data.sourceData = blockData.BlockDataList;
  controller->InitBlock(data);
  controller->picIndex = picIndex;
  return controller;
}

// Despite its name this refills the pool with the whole of threeRandomSource, discarding what was
// left in it.
void BlockLoader::ClearRandmonGroup() {
  if (!randomGroup) randomGroup.emplace();
  randomGroup->assign(threeRandomSource.begin(), threeRandomSource.end());
}

std::shared_ptr<ParveloBlock> BlockLoader::CreateToolBlock() {
  auto block = CreateBlock(BaseBlockDataTools::Instance().GetToolBlockDataItem());
  // The flag is set once InitBlock has already run, so InitBlock cannot depend on it.
  if (block)
    if (auto* c = block->blockController.Get()) c->isToolBlock = true;
  return block;
}

std::shared_ptr<ParveloBlock> BlockLoader::CreateBlockByBaseBoardID(std::int32_t carID) {
  currentCarID = carID;
  const CarDataItem* car = CarDataTools::Instance().GetCarDataItem(carID);
  if (!car || car->carBlocks.size() < 2) return GetRandomBlock(carID);
  if (blocksGroup) return GetGroupBlock(&*blocksGroup);
  return GetGroupBlock(CarDataTools::Instance().GetRandomBlockGroup(carID));
}

// Deals shapes without replacement. `group` is read only when no group is held; until an event
// resets it, later calls go on with the held one. From {4, 7, 9} three calls give each shape once
// in random order, and the fourth refills from backBlock.
std::shared_ptr<ParveloBlock> BlockLoader::GetGroupBlock(const std::vector<std::int32_t>* group) {
  if (!blocksGroup) {
    blocksGroup.emplace();
    backBlock.emplace();
    if (group) {
      std::vector<std::int32_t> copy = *group;  // `group` may be blocksGroup itself
      blocksGroup->assign(copy.begin(), copy.end());
      backBlock->assign(copy.begin(), copy.end());
    }
  }
  if (blocksGroup->empty()) blocksGroup->assign(backBlock->begin(), backBlock->end());
  if (blocksGroup->empty()) {
    engine::AssertFailed("GetGroupBlock: an empty shape group");
    return nullptr;
  }
  std::size_t index = Draw(blocksGroup->size());
  std::int32_t shape = (*blocksGroup)[index];
  blocksGroup->erase(blocksGroup->begin() + static_cast<std::ptrdiff_t>(index));
  return CreateBlock(shape);
}

// Uses the car's first group only and removes nothing from it, so the same shape can come up
// several times running.
std::shared_ptr<ParveloBlock> BlockLoader::GetRandomBlock(std::int32_t carID) {
  const CarDataItem* car = CarDataTools::Instance().GetCarDataItem(carID);
  if (!car || car->carBlocks.empty() || car->carBlocks.front().empty()) {
    engine::AssertFailed("GetRandomBlock: car " + std::to_string(carID) + " has no shape group");
    return nullptr;
  }
  const auto& group = car->carBlocks.front();
  return CreateBlock(group[Draw(group.size())]);
}

std::vector<std::shared_ptr<ParveloBlock>> BlockLoader::GetThreeRandomBlock(
    std::int32_t haveGroup) {
  if (!randomGroup || randomGroup->empty()) ClearRandmonGroup();
  // Takes out one occurrence of the shape the caller already has, after any refill, so a fresh
  // pool loses it too. With {1, 2, 3, 4} and haveGroup 2, the draws use up 1, 3 and 4, and the
  // next call starts by refilling.
  if (auto it = std::find(randomGroup->begin(), randomGroup->end(), haveGroup);
      it != randomGroup->end())
    randomGroup->erase(it);
  std::vector<std::shared_ptr<ParveloBlock>> out;
  for (int k = 0; k < 3; ++k) {
    if (randomGroup->empty()) {
      engine::AssertFailed("GetThreeRandomBlock: fewer than three shapes left");
      break;
    }
    std::size_t index = Draw(randomGroup->size());
    out.push_back(CreateBlock((*randomGroup)[index]));
    randomGroup->erase(randomGroup->begin() + static_cast<std::ptrdiff_t>(index));
  }
  return out;
}
