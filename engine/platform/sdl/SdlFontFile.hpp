// A font file opened once for the font engine and shared by every size opened
// from it.
#pragma once

#include <SDL_ttf.h>  // TTF_Font; the functions are SdlLibraries.hpp's

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace engine::sdl {

// On the desktop each size reads the one open file at the places it asks for
// with positioned reads, where a file stream would seek and fill its buffer
// again for every glyph. Of the file only a few small blocks are kept in memory,
// beside what the font engine copies for itself. Where positioned reads are not there (the
// browser's file system lives in memory anyway) or the file cannot be opened so,
// fonts are opened from the file by name, as before.
class FontFile {
 public:
  explicit FontFile(std::filesystem::path file);
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  // The font at `px` pixels; nullptr with the font engine's error set.
  TTF_Font* Open(int px);
  const std::filesystem::path& Path() const { return file_; }
  // Copies `want` bytes at `at` of the file into `into`; the bytes there were.
  std::size_t ReadAt(char* into, std::size_t want, std::int64_t at);

 private:
  // The font engine reads many small fields again and again, for every size
  // (table headers, a glyph's place): small reads are served from the blocks of
  // the file read last, whatever size asked for them.
  static constexpr std::size_t kBlock = 4096, kBlocks = 16;
  struct Block {
    std::int64_t at = -1;  // the block's place in the file (a multiple of kBlock)
    std::size_t bytes = 0;
    std::uint64_t used = 0;
    char data[kBlock];
  };
  const Block& BlockAt(std::int64_t at);
  std::array<Block, kBlocks> blocks_{};
  std::uint64_t useClock_ = 0;

  std::filesystem::path file_;
  [[maybe_unused]] bool openTried_ = false;
  [[maybe_unused]] int fd_ = -1;
  [[maybe_unused]] std::int64_t size_ = 0;
};

}  // namespace engine::sdl
