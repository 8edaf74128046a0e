// A font file opened once for the font engine and shared by every size opened
// from it.
#pragma once

#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>

namespace engine::sdl {

// On the desktop each size reads the one open file at the places it asks for
// (one positioned read each), where a file stream would seek and fill its buffer
// again for every glyph. Nothing of the file is kept in memory beyond what the
// font engine copies for itself. Where positioned reads are not there (the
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

 private:
  std::filesystem::path file_;
  [[maybe_unused]] bool openTried_ = false;
  [[maybe_unused]] int fd_ = -1;
  [[maybe_unused]] std::int64_t size_ = 0;
};

}  // namespace engine::sdl
