// The item table: item id -> name, description and resource path. Currencies are
// items (gold 50002, diamonds 50003); parcel pictures, effects, chapter panels and
// forbidden-goods icons are named by item too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

enum class GameItemType : std::int32_t { Island = 1, Air = 2, Sea = 3, Special = 4 };

struct GameItem {
  std::int32_t id = 0;
  std::string name;
  std::string prefabPath;  // resource path of the picture or scene object, no extension
  GameItemType type{};
  std::string desc;
  std::int32_t value = 0;
  float volume = 0;

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("name", name);
    v("prefabPath", prefabPath);
    v("type", type);
    v("desc", desc);
    v("value", value);
    v("volume", volume);
  }
};

class GameItemTools : public net::quillfen::SingletonBase<GameItemTools>, public TableState {
 public:
  static constexpr std::int32_t GoldID = 50002;
  static constexpr std::int32_t DiamondID = 50003;

  std::vector<GameItem> gameItems;  // file order

  // The first row with that id, or null.
  const GameItem* GetGameItemByID(std::int32_t id) const;
  // The row's prefabPath; "" when there is no row, and then "不存在对应的GameItem" + id
  // goes to the error log (written in debug mode only).
  std::string GetPrefabPathByID(std::int32_t gameItemID) const;

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<GameItemTools>;
  GameItemTools() = default;
};
