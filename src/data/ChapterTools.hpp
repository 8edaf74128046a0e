// The chapter table: stages grouped into chapters for the stage map, in map order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/TableLoading.hpp"
#include "framework/SingletonBase.hpp"

struct ChapterItem {
  std::int32_t id = 0;
  std::string stageIds;                     // stage ids separated by ","
  std::vector<std::int32_t> stageIdValues;  // derived from stageIds, in map order
  std::int32_t prefabID = 0;                // item whose resource is the chapter's panel

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("stageIds", stageIds);
    v("prefabID", prefabID);
  }
};

class ChapterTools : public net::quillfen::SingletonBase<ChapterTools>, public TableState {
 public:
  std::vector<ChapterItem> chapterItems;  // file order = order on the stage map

  // The first row with that id, or null.
  const ChapterItem* GetChapterItem(std::int32_t id) const;
  const std::vector<ChapterItem>& GetAllChapterItems() const { return chapterItems; }

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<ChapterTools>;
  ChapterTools() = default;
};
