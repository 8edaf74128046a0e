// The forbidden-goods table: the text and icon shown for each kind of forbidden parcel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

struct ForbiddenItem {
  std::int32_t id = 0;        // kind; equals the blockType of the forbidden parcel's shape
  std::string msg;            // the stage's restriction text
  std::int32_t iconPath = 0;  // item id; the icon is the sprite at that item's prefabPath

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("msg", msg);
    v("iconPath", iconPath);
  }
};

class ForbiddenTools : public net::quillfen::SingletonBase<ForbiddenTools>, public TableState {
 public:
  std::vector<ForbiddenItem> forbiddenItems;  // file order

  // The first row with that id, or null.
  const ForbiddenItem* GetForbiddenItem(std::int32_t id) const;

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<ForbiddenTools>;
  ForbiddenTools() = default;
};
