#include "SdlFontFile.hpp"

#include <climits>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine::sdl {

FontFile::FontFile(std::filesystem::path file) : file_(std::move(file)) {}

FontFile::~FontFile() {
#ifndef __EMSCRIPTEN__
  if (data_) munmap(const_cast<void*>(data_), size_);
#endif
}

TTF_Font* FontFile::Open(int px) {
#ifndef __EMSCRIPTEN__
  if (!mapTried_) {
    mapTried_ = true;
    int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= INT_MAX) {
      void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = p;
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    if (fd >= 0) ::close(fd);
  }
  if (data_) {
    SDL_RWops* rw = SDL_RWFromConstMem(data_, static_cast<int>(size_));
    if (!rw) return nullptr;
    return TTF_OpenFontRW(rw, 1, px);  // closes `rw` with the font, or at once on failure
  }
#endif
  return TTF_OpenFont(file_.string().c_str(), px);
}

}  // namespace engine::sdl
