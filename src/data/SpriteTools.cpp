/*
 * Resolves sprites through ResourceLoadTools, with an optional cache keyed by path. Item lookups
 * go through the path lookup with caching off.
 */
#include "data/SpriteTools.hpp"

#include "data/GameItemTools.hpp"
#include "framework/ResourceLoadTools.hpp"

void SpriteTools::Init() {
  spriteCache.clear();
}

std::shared_ptr<engine::Sprite> SpriteTools::GetSpriteByResourcePath(std::string_view resourcePath,
                                                                     bool isCache) {
  // An empty picture path (a parcel shape's empty PicID piece) simply has no sprite.
  if (resourcePath.empty()) return nullptr;
  // An uncached request neither reads nor fills the cache, even when the path is already there.
  if (!isCache)
    return net::quillfen::ResourceLoadTools::Instance().Load<engine::Sprite>(resourcePath);
  if (auto it = spriteCache.find(resourcePath); it != spriteCache.end()) return it->second;
  auto sprite = net::quillfen::ResourceLoadTools::Instance().Load<engine::Sprite>(resourcePath);
  // Stored without a null check, so a failed load is remembered and not tried again until Init
  // clears the map.
  spriteCache.emplace(std::string(resourcePath), sprite);
  return sprite;
}

std::shared_ptr<engine::Sprite> SpriteTools::GetSpriteByGameItemID(std::int32_t gameItemID) {
  const auto* item = GameItemTools::Instance().GetGameItemByID(gameItemID);
  if (!item) return nullptr;
  return GetSpriteByResourcePath(item->prefabPath, false);
}
