// The one tag name of the stage scene.
#pragma once

#include <string>

#include "framework/SingletonBase.hpp"

class TagMgr : public net::quillfen::SingletonBase<TagMgr> {
 public:
  std::string BlockIsland = "BlockIsland";

 private:
  friend class net::quillfen::SingletonBase<TagMgr>;
  TagMgr() = default;
};
