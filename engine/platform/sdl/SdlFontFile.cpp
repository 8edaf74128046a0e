#include "SdlFontFile.hpp"

#include <cerrno>
#include <utility>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine::sdl {

#ifndef __EMSCRIPTEN__
namespace {

// One reader of the shared file: its own position, reads at that position.
struct Reader {
  int fd;
  Sint64 size, at;
};

Reader* ReaderOf(SDL_RWops* rw) {
  return static_cast<Reader*>(rw->hidden.unknown.data1);
}

Sint64 SizeOf(SDL_RWops* rw) {
  return ReaderOf(rw)->size;
}

Sint64 Seek(SDL_RWops* rw, Sint64 offset, int whence) {
  Reader* r = ReaderOf(rw);
  Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? r->at : r->size;
  Sint64 to = base + offset;
  if (to < 0) return SDL_SetError("seek before the start of the font file");
  r->at = to;
  return to;
}

size_t Read(SDL_RWops* rw, void* into, size_t size, size_t count) {
  Reader* r = ReaderOf(rw);
  if (size == 0 || count == 0) return 0;
  const size_t want = size * count;
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(r->fd, static_cast<char*>(into) + got, want - got,
                        static_cast<off_t>(r->at) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  r->at += static_cast<Sint64>(got);
  return got / size;
}

size_t Write(SDL_RWops*, const void*, size_t, size_t) {
  SDL_SetError("the font file is read only");
  return 0;
}

int Close(SDL_RWops* rw) {
  delete ReaderOf(rw);
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace
#endif

FontFile::FontFile(std::filesystem::path file) : file_(std::move(file)) {}

FontFile::~FontFile() {
#ifndef __EMSCRIPTEN__
  if (fd_ >= 0) ::close(fd_);
#endif
}

TTF_Font* FontFile::Open(int px) {
#ifndef __EMSCRIPTEN__
  if (!openTried_) {
    openTried_ = true;
    int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      fd_ = fd;
      size_ = static_cast<std::int64_t>(st.st_size);
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  if (fd_ >= 0) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = SizeOf;
    rw->seek = Seek;
    rw->read = Read;
    rw->write = Write;
    rw->close = Close;
    rw->hidden.unknown.data1 = new Reader{fd_, size_, 0};
    return TTF_OpenFontRW(rw, 1, px);  // closes `rw` with the font, or at once on failure
  }
#endif
  return TTF_OpenFont(file_.string().c_str(), px);
}

}  // namespace engine::sdl
