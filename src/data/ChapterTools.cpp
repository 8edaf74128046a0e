/*
 * Loads the chapter table, turning each row's stageIds text into numbers while the row is read,
 * and finds a chapter by scanning the rows in file order.
 */
#include "data/ChapterTools.hpp"

#include "data/Constances.hpp"

void ChapterTools::Init() {
  TableSource source(Constances::ChapterDataPath);
  chapterItems = ReadTableRows<ChapterItem>(source, [](ChapterItem& row, RowContext& context) {
    if (context.RequireText("stageIds"))
      row.stageIdValues = ParseNumberListStrict(row.stageIds, context, "stageIds");
  });
  SetLoadState(source.File(), source.Failed());
}

const ChapterItem* ChapterTools::GetChapterItem(std::int32_t id) const {
  for (auto& row : chapterItems)
    if (row.id == id) return &row;
  return nullptr;
}
