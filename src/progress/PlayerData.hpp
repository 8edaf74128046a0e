// The player record, saved as Datas/PlayerData.json (members in this order).
#pragma once

#include <cstdint>
#include <optional>

#include "progress/SaveTypes.hpp"

struct PlayerData {
  // Stage id -> hearts left at the latest win; above 0 marks the stage passed.
  std::optional<IntKeyMap<std::int32_t>> stageData;
  std::optional<IntKeyMap<bool>> passGuides;     // guide id -> finished
  std::optional<IntKeyMap<bool>> getChapterBox;  // chapter id -> box taken
  bool isShowPhone = false;
  LocalDateTime showTime;  // when isShowPhone was last set
  std::int64_t totalXP = 0;
  LocalDateTime lastGetTimeReword;  // start of the current timed-reward period
  bool isGetInitGuid = false;       // the starting gold has been given

  template <class V>
  void Fields(V& v) {
    v("stageData", stageData);
    v("passGuides", passGuides);
    v("getChapterBox", getChapterBox);
    v("isShowPhone", isShowPhone);
    v("showTime", showTime);
    v("totalXP", totalXP);
    v("lastGetTimeReword", lastGetTimeReword);
    v("isGetInitGuid", isGetInitGuid);
  }
};
