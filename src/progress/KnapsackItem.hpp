// One inventory entry, saved in the array of Datas/Knapsack.json.
#pragma once

#include <cstdint>
#include <string>

struct KnapsackItem {
  std::int32_t id = 0;   // item id of the item table
  std::string name;      // copied from the item table when the entry was created
  std::int64_t num = 0;  // count held, never below 0
  std::string desc;      // copied from the item table when the entry was created

  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("name", name);
    v("num", num);
    v("desc", desc);
  }
};
