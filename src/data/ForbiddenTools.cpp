/*
 * Fills the table once through ReadTableRows and answers lookups by linear scan, so with duplicate
 * ids the earlier row wins.
 */
#include "data/ForbiddenTools.hpp"

#include "data/Constances.hpp"

void ForbiddenTools::Init() {
  TableSource source(Constances::ForbiddenItemsJsonPath);
  forbiddenItems = ReadTableRows<ForbiddenItem>(source, [](ForbiddenItem&, RowContext&) {});
  SetLoadState(source.File(), source.Failed());
}

// The pointer refers into forbiddenItems; replacing or resizing that vector invalidates it.
const ForbiddenItem* ForbiddenTools::GetForbiddenItem(std::int32_t id) const {
  for (auto& row : forbiddenItems)
    if (row.id == id) return &row;
  return nullptr;
}
