// The parcel factory: turns a shape into a live parcel with a fresh id and a
// random picture, and offers the random choices of which shape comes next.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/BaseBlockDataTools.hpp"
#include "framework/SingletonBase.hpp"
#include "stage/ParveloBlock.hpp"

class BlockLoader : public net::quillfen::SingletonBase<BlockLoader> {
 public:
  std::int32_t currentCarID = 0;
  std::int32_t id = 0;  // next parcel id
  std::optional<std::vector<std::int32_t>> blocksGroup;
  std::optional<std::vector<std::int32_t>> backBlock;
  std::vector<std::shared_ptr<ParveloBlock>> bagBlocks;  // not used
  std::optional<std::vector<std::int32_t>> randomGroup;
  std::array<std::int32_t, 7> threeRandomSource{1, 5, 9, 13, 17, 21, 25};

  // A new parcel of that shape; null when the shape is null (or not in the table).
  std::shared_ptr<ParveloBlock> CreateBlock(const BaseBlockDataItem* blockData);
  std::shared_ptr<ParveloBlock> CreateBlock(std::int32_t blockID);
  // The parcel `parcelID` made again as it was, with picture `picIndex` of its shape (a
  // stage resumed after the game was closed); the counter is left as it is. Null when
  // the shape is null or has no such picture.
  std::shared_ptr<ParveloBlock> RemakeBlock(std::int32_t parcelID,
                                            const BaseBlockDataItem* blockData,
                                            std::int32_t picIndex);
  // Draws one id of the list uniformly and creates that parcel.
  std::shared_ptr<ParveloBlock> CreateOlmpicBlock(const std::vector<std::int32_t>& blockIDs);
  void ClearRandmonGroup();
  std::shared_ptr<ParveloBlock> CreateToolBlock();
  std::shared_ptr<ParveloBlock> CreateBlockByBaseBoardID(std::int32_t carID);
  std::shared_ptr<ParveloBlock> GetGroupBlock(const std::vector<std::int32_t>* group);
  std::shared_ptr<ParveloBlock> GetRandomBlock(std::int32_t carID);
  bool IsCurrentCarHaveMoreBlock() const { return blocksGroup && !blocksGroup->empty(); }
  std::vector<std::shared_ptr<ParveloBlock>> GetThreeRandomBlock(std::int32_t haveGroup);

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<BlockLoader>;
  BlockLoader() = default;

  ParveloBlockCotroller* CreateBlockObj(const BaseBlockDataItem& blockData, std::int32_t picIndex);
  void EventKey_ClearStage();
  void Event_ReflashCar();
};
