/*
 * Gives a parcel cell its background sprite as it wakes; without a "BlockItemSprite" descendant or
 * its renderer the cell still works but shows no background.
 */
#include "stage/ParveloBlockItem.hpp"

#include "data/Constances.hpp"
#include "data/SpriteTools.hpp"
#include "engine/Node.hpp"

void ParveloBlockItem::OnWake() {
  engine::Node* spriteNode = GetNode()->FindDeep("BlockItemSprite");
  BlockItemSprite = spriteNode ? spriteNode->GetComponent<engine::SpriteRenderer>() : nullptr;
  if (auto* renderer = BlockItemSprite.Get())
    renderer->SetSprite(SpriteTools::Instance().GetSpriteByResourcePath(
        Constances::ParveloIsland_SelBlockSpritePath, true));
}
