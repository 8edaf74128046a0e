// The forbidden goods table (Json/GameItems/ForbiddenItems).
#include "TableFuzz.hpp"
#include "data/Constances.hpp"
#include "data/ForbiddenTools.hpp"

// Looks up the ids -1 to 7 whatever the input held and drops the answers: a miss is acceptable
// here, and the lookup merely has to return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<ForbiddenTools>(Constances::ForbiddenItemsJsonPath, data, size,
                                         [](ForbiddenTools& t) {
                                           for (std::int32_t id = -1; id < 8; ++id)
                                             (void)t.GetForbiddenItem(id);
                                         });
}
