// Where SDL's large blocks of memory come from.
#pragma once

#include <cstddef>

namespace engine::sdl {

// From here on, SDL's blocks of 1.75 MB and more (the window's frame, the software
// renderer's frame targets and the textures of full-screen pictures) are mapped
// on their own and aligned so that the kernel can back them with whole 2 MB pages
// where it allows that (transparent huge pages): a fresh picture's memory then
// costs one page fault in place of five hundred. A last large page such a block
// fills to seven eighths or more is taken whole. Smaller blocks stay with the C
// library's allocator. Takes effect only while SDL holds no memory yet (the first
// window of a process), once; later calls do nothing. Not in the browser build.
void UseLargePagesForLargeBlocks();

// For tests: whether SDL's blocks come from here, the functions SDL is given
// (null where there are none: the browser build), whether `p` is one of the large
// blocks, and how many of those are held now.
bool UsingLargeBlocks();
struct BlockFunctions {
  void* (*allocate)(std::size_t bytes) = nullptr;
  void* (*allocateZeroed)(std::size_t count, std::size_t size) = nullptr;
  void* (*reallocate)(void* p, std::size_t bytes) = nullptr;
  void (*release)(void* p) = nullptr;
};
BlockFunctions LargeBlockFunctions();
bool IsLargeBlock(const void* p);
std::size_t LargeBlocksHeld();

}  // namespace engine::sdl
