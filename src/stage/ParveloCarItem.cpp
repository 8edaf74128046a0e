/*
 * Sets up one load cell and switches its picture between the selected and unselected backgrounds.
 * InitCarItem works whether or not OnWake has run, and a cell without a picture keeps its grid
 * place and skips the drawing steps.
 */
#include "stage/ParveloCarItem.hpp"

#include "data/Constances.hpp"
#include "data/SpriteTools.hpp"
#include "engine/Node.hpp"

void ParveloCarItem::OnWake() {
  isUsed = false;
  engine::Node* image = GetNode()->FindDeep("BlockImage");
  blockRender = image ? image->GetComponent<engine::SpriteRenderer>() : nullptr;
}

void ParveloCarItem::InitCarItem(const ParveloCarItemData& itemData) {
  i = itemData.i;
  j = itemData.j;
  if (!blockRender) {  // a cell set up before its node woke
    engine::Node* image = GetNode()->FindDeep("BlockImage");
    blockRender = image ? image->GetComponent<engine::SpriteRenderer>() : nullptr;
  }
  if (!itemData.blockSpritePath.empty())
    if (auto sprite =
            SpriteTools::Instance().GetSpriteByResourcePath(itemData.blockSpritePath, true))
      if (auto* renderer = blockRender.Get()) renderer->SetSprite(sprite);
  // A locked cell has just its picture hidden; the cell object and its i and j stay.
  if (itemData.isLock)
    if (auto* renderer = blockRender.Get()) renderer->GetNode()->SetActive(false);
  ChangeBlockType(true);
}

void ParveloCarItem::ChangeBlockType(bool isSel) {
  auto* renderer = blockRender.Get();
  if (!renderer) return;
  // Changes the look alone: isUsed is left as it is, so a caller that needs both must set both.
  renderer->SetSprite(SpriteTools::Instance().GetSpriteByResourcePath(
      isSel ? Constances::ParveloIsland_SelBlockSpritePath
            : Constances::ParveloIsland_UnSelBlockSpritePath,
      true));
}
