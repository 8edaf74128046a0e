// Files kept in the browser's own storage (IndexedDB), behind the engine's Storage.
//
// The page opens the store before the program starts (Module.webStore.open in
// storage.pre.js): the files kept there are laid out under the store's folder in the
// in-memory file system, where the calls read them. Every change under that folder
// (a write, a move aside, a copy aside) goes on to the store as soon as it is made, in
// one transaction of its own: the store holds each file whole, old or new, and a file
// moved aside leaves its old name in the same transaction. Files elsewhere (a bot's
// scratch folder, a screenshot) stay in memory.
//
// The store answers later than the call: when it refuses (its quota is full, the
// browser turned it off), the writes that follow fail with its reason until it takes
// a file again, so that the game can tell the player that progress is not being kept;
// WritesKept tells whether the store has taken every change so far, is still taking
// some, or refused one. A refused file goes to the store again with each later change.
#pragma once

#include <memory>

#include "engine/Storage.hpp"

namespace engine::web {

std::unique_ptr<Storage> MakeWebStorage();

}  // namespace engine::web
