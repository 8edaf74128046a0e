/*
 * Serves a font file to the font engine through SDL's stream callbacks, so that fonts of several
 * sizes share one descriptor and one set of blocks. Open gives each font its own Reader, whose
 * position Seek and Read move. Read passes to ReadAt, which takes small reads from BlockAt's
 * blocks and large ones straight from the file. Without a descriptor, Open has the font engine
 * open the file by name.
 */
#include "SdlFontFile.hpp"

#include "SdlLibraries.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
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
  FontFile* file;
  Sint64 size, at = 0;
};

// Reads `want` bytes at `at` straight from the file; the bytes got.
size_t PositionedRead(int fd, char* into, size_t want, Sint64 at) {
  size_t got = 0;
  while (got < want) {
    ssize_t n =
        ::pread(fd, into + got, want - got, static_cast<off_t>(at) + static_cast<off_t>(got));
    // A signal may interrupt the read before it gets a byte, so it is tried again; the file's end
    // or another error keeps what was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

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
  size_t got = r->file->ReadAt(static_cast<char*>(into), size * count, r->at);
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

#ifndef __EMSCRIPTEN__
// On a miss the least recently used block is read over; blocks not used yet have `used` 0 and go
// first. The reference holds only until the next call, which may refill that block.
const FontFile::Block& FontFile::BlockAt(std::int64_t at) {
  Block* oldest = &blocks_[0];
  for (Block& b : blocks_) {
    if (b.at == at) {
      b.used = ++useClock_;
      return b;
    }
    if (b.used < oldest->used) oldest = &b;
  }
  oldest->at = at;
  oldest->bytes = PositionedRead(fd_, oldest->data, kBlock, at);
  oldest->used = ++useClock_;
  return *oldest;
}

std::size_t FontFile::ReadAt(char* into, std::size_t want, std::int64_t at) {
  if (at < 0) return 0;
  if (want >= kBlock) return PositionedRead(fd_, into, want, at);
  std::size_t got = 0;
  while (got < want) {
    const std::int64_t place = at + static_cast<std::int64_t>(got);
    // 4000 bytes at 5000: the block at 4096 gives 3192 from its offset 904, then the block at 8192
    // gives the other 808.
    const std::int64_t start = place - place % static_cast<std::int64_t>(kBlock);
    const Block& b = BlockAt(start);
    const auto from = static_cast<std::size_t>(place - start);
    if (from >= b.bytes) break;  // the end of the file
    const std::size_t n = std::min(want - got, b.bytes - from);
    std::memcpy(into + got, b.data + from, n);
    got += n;
  }
  return got;
}
#else
std::size_t FontFile::ReadAt(char*, std::size_t, std::int64_t) {
  return 0;
}
#endif

TTF_Font* FontFile::Open(int px) {
  std::string why;
  const LibraryFunctions* ttf = Load(Library::Font, &why);
  if (!ttf) {
    SDL_SetError("%s", why.c_str());
    return nullptr;
  }
#ifndef __EMSCRIPTEN__
  // Tried once: after a failure `fd_` stays -1 and later sizes are opened by name too.
  if (!openTried_) {
    openTried_ = true;
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer, which the regular-file
    // check then turns away.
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
    // The reader points back to this object, which must therefore outlive the fonts opened here;
    // Close deletes the reader.
    rw->hidden.unknown.data1 = new Reader{this, size_};
    return ttf->TTF_OpenFontRW(rw, 1, px);  // closes `rw` with the font, or at once on failure
  }
#endif
  return ttf->TTF_OpenFont(file_.string().c_str(), px);
}

}  // namespace engine::sdl
