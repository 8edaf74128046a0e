#include "SdlMemory.hpp"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define PARVELO_LARGE_PAGES 1
#endif

namespace engine::sdl {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// The smallest block mapped on its own: one that fills a large page nearly whole.
constexpr std::size_t kLargeBlock = kLargePage - kLargePage / 8;
bool g_using = false;
constexpr std::size_t kSmallPage = 4096;

// The blocks mapped here, by address, with their mapped length. Never destroyed:
// SDL may free a block while the program's statics are being torn down.
struct Blocks {
  std::mutex mutex;
  std::unordered_map<const void*, std::size_t> lengths;
};

Blocks& Held() {
  static Blocks* blocks = new Blocks;
  return *blocks;
}

// Every block of ours starts on a 2 MB boundary, and no block of the C library's
// does (its pointers follow a header): most frees are told apart without a lock.
bool MaybeOurs(const void* p) {
  return p && (reinterpret_cast<std::uintptr_t>(p) & (kLargePage - 1)) == 0;
}

std::size_t LengthOf(const void* p) {
  if (!MaybeOurs(p)) return 0;
  Blocks& held = Held();
  std::lock_guard lock(held.mutex);
  auto it = held.lengths.find(p);
  return it == held.lengths.end() ? 0 : it->second;
}

#ifdef PARVELO_LARGE_PAGES

// Zeroed memory for `bytes`, starting on a 2 MB boundary; null when none is left.
void* MapLarge(std::size_t bytes) {
  std::size_t length = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
  if (length < bytes) return nullptr;  // overflowed
  // A last large page the block nearly fills is taken whole (a window's frame of
  // 540 x 960 pixels is a little under 2 MB): at most an eighth of it is unused.
  if (length % kLargePage >= kLargePage - kLargePage / 8)
    length += kLargePage - length % kLargePage;
  // Room to start on a boundary; the slack before and after goes back at once.
  const std::size_t span = length + kLargePage;
  if (span < length) return nullptr;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::size_t head = aligned - start, tail = span - head - length;
  if (head) munmap(raw, head);
  if (tail) munmap(reinterpret_cast<void*>(aligned + length), tail);
  // Large pages only where the block fills them whole, so that nothing is held
  // beyond what it uses. Where the kernel keeps none, this does nothing.
  if (const std::size_t whole = length / kLargePage * kLargePage)
    madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
  void* p = reinterpret_cast<void*>(aligned);
  Blocks& held = Held();
  std::lock_guard lock(held.mutex);
  held.lengths[p] = length;
  return p;
}

void UnmapLarge(void* p) {
  std::size_t length = 0;
  {
    Blocks& held = Held();
    std::lock_guard lock(held.mutex);
    auto it = held.lengths.find(p);
    length = it->second;
    held.lengths.erase(it);
  }
  munmap(p, length);
}

void* SDLCALL Allocate(std::size_t bytes) {
  if (bytes >= kLargeBlock)
    if (void* p = MapLarge(bytes)) return p;
  return std::malloc(bytes);
}

void* SDLCALL AllocateZeroed(std::size_t count, std::size_t size) {
  if (size != 0 && count <= SIZE_MAX / size && count * size >= kLargeBlock)
    if (void* p = MapLarge(count * size)) return p;  // mapped memory is zeroed
  return std::calloc(count, size);
}

void SDLCALL Release(void* p) {
  if (LengthOf(p))
    UnmapLarge(p);
  else
    std::free(p);
}

void* SDLCALL Reallocate(void* p, std::size_t bytes) {
  const std::size_t length = LengthOf(p);
  if (!length) return std::realloc(p, bytes);
  if (bytes <= length && bytes >= kLargeBlock) return p;
  void* moved = Allocate(bytes);
  if (!moved && bytes) return nullptr;  // the old block stays, as realloc leaves it
  std::memcpy(moved, p, std::min(length, bytes));
  UnmapLarge(p);
  return moved;
}

#endif

}  // namespace

void UseLargePagesForLargeBlocks() {
#ifdef PARVELO_LARGE_PAGES
  // Only while SDL holds no block of its own allocator: every block these functions
  // are asked to free or resize is then one they gave out.
  static std::once_flag once;
  std::call_once(once, [] {
    if (SDL_GetNumAllocations() == 0)
      g_using = SDL_SetMemoryFunctions(Allocate, AllocateZeroed, Reallocate, Release) == 0;
  });
#endif
}

bool UsingLargeBlocks() {
  return g_using;
}

BlockFunctions LargeBlockFunctions() {
#ifdef PARVELO_LARGE_PAGES
  return {Allocate, AllocateZeroed, Reallocate, Release};
#else
  return {};
#endif
}

bool IsLargeBlock(const void* p) {
  return LengthOf(p) != 0;
}

std::size_t LargeBlocksHeld() {
  Blocks& held = Held();
  std::lock_guard lock(held.mutex);
  return held.lengths.size();
}

}  // namespace engine::sdl
