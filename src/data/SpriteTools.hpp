// Sprites by resource path, with a cache for callers that draw the same sprite many
// times (car cells), and sprites of items.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Resources.hpp"
#include "framework/SingletonBase.hpp"

class SpriteTools : public net::quillfen::SingletonBase<SpriteTools> {
 public:
  // The sprite at `resourcePath`, or null. With `isCache` the sprite is kept under
  // its exact path and later requests of that path are served from the cache (a
  // path that gave null keeps giving null). An empty path gives null.
  std::shared_ptr<engine::Sprite> GetSpriteByResourcePath(std::string_view resourcePath,
                                                          bool isCache);
  // The sprite at the item's prefabPath (not cached); null when the item is missing.
  std::shared_ptr<engine::Sprite> GetSpriteByGameItemID(std::int32_t gameItemID);

  const std::map<std::string, std::shared_ptr<engine::Sprite>, std::less<>>& SpriteCache() const {
    return spriteCache;
  }

 protected:
  void Init() override;

 private:
  friend class net::quillfen::SingletonBase<SpriteTools>;
  SpriteTools() = default;

  std::map<std::string, std::shared_ptr<engine::Sprite>, std::less<>> spriteCache;
};
