// The inventory file (Datas/Knapsack.json).
#include <vector>

#include "SaveFuzz.hpp"
#include "progress/KnapsackItem.hpp"

// Hands the raw input to the shared save-file check, with a KnapsackItem list as the record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzSaveFile<std::vector<KnapsackItem>>("Knapsack", data, size);
}
