// A font file held in memory for the font engine, shared by every size opened
// from it.
#pragma once

#include <SDL_ttf.h>

#include <cstddef>
#include <filesystem>

namespace engine::sdl {

// On the desktop the file is mapped: glyphs are then read straight from memory
// rather than through a file stream that seeks and reads again for each one.
// Only the pages the font engine reads become resident. Where mapping is not
// there (the browser's file system lives in memory anyway) or fails, fonts are
// opened from the file by name, as before.
class FontFile {
 public:
  FontFile() = default;
  explicit FontFile(std::filesystem::path file);
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  // The font at `px` pixels; nullptr with the font engine's error set.
  TTF_Font* Open(int px);
  const std::filesystem::path& Path() const { return file_; }

 private:
  std::filesystem::path file_;
  bool mapTried_ = false;
  const void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace engine::sdl
