// The chapter table (Json/Stage/ChapterData).
#include "TableFuzz.hpp"
#include "data/ChapterTools.hpp"
#include "data/Constances.hpp"

// Each row the table lists has to be reachable by its own id. Just the presence of an answer is
// tested, so rows sharing an id pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::FuzzTable<ChapterTools>(
      Constances::ChapterDataPath, data, size, [](ChapterTools& t) {
        fuzz::ExpectNoRowsIfFailed(t.LoadFailed(), t.GetAllChapterItems(), "ChapterTools");
        for (auto& row : t.GetAllChapterItems())
          if (!t.GetChapterItem(row.id)) fuzz::Fail("GetChapterItem misses a row of the table");
      });
}
