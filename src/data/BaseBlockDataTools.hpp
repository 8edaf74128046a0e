// The parcel shape table: each shape's cell grid, the pictures it may wear and its
// forbidden-goods kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

struct BaseBlockDataItem {
  std::int32_t id = 0;
  CellGrid BlockDataList;             // rows top to bottom, columns left to right; 1 marks a cell
  std::string PicID;                  // picture item ids separated by ","
  std::vector<std::int32_t> picIDs;   // derived: one per PicID piece (0 for an empty piece)
  std::vector<std::string> picPaths;  // derived: prefabPath of each picture item ("" if empty)
  std::int32_t Rotate = 0;
  std::int32_t group = 0;
  std::int32_t effID = 0;      // item of the effect a loaded parcel can show
  std::int32_t blockType = 0;  // ForbiddenItem id describing this shape as forbidden goods

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("BlockDataList", BlockDataList);
    v("PicID", PicID);
    v("Rotate", Rotate);
    v("group", group);
    v("effID", effID);
    v("blockType", blockType);
  }
};

class BaseBlockDataTools : public net::quillfen::SingletonBase<BaseBlockDataTools>,
                           public TableState {
 public:
  static constexpr std::int32_t ToolBlockID = 999;

  std::vector<BaseBlockDataItem> baseBlockDataItems;  // file order

  // The first row with that id, or null.
  const BaseBlockDataItem* GetBaseBlockDataItem(std::int32_t blockID) const;
  // A row drawn uniformly at random; null when the table is empty.
  const BaseBlockDataItem* GetRandomBaseBlockDataItem() const;
  // The tool parcel's shape (id 999), or null.
  const BaseBlockDataItem* GetToolBlockDataItem() const;
  // The distinct `group` values, in the order they first appear.
  std::vector<std::int32_t> GetAllGroupIds() const;

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<BaseBlockDataTools>;
  BaseBlockDataTools() = default;
};
