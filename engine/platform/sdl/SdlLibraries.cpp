/*
 * Hands out one process-wide table of library functions, filled and started library by library
 * under a single mutex. Load takes two steps per library: LoadFunctions, tried once with its
 * outcome remembered, then Start, repeated on a later call if it failed or if StopLibraries has
 * run since. The reason for a failure stays in the shared state, so later callers are told it too.
 * LibraryBuild stands apart: it takes no lock and builds its text from header versions, the build
 * id and LoaderState.
 */
#include "SdlLibraries.hpp"

#include <cstdlib>
#include <mutex>

#include "SdlTextCache.hpp"                // IdentityOf
#include "engine/backend/RasterCache.hpp"  // ContentHash

namespace engine::sdl {

namespace {

// Must match the number of Library's enumerators: Index casts them straight to subscripts of
// State's arrays.
constexpr int kLibraries = 3;

struct State {
  std::mutex mutex;
  LibraryFunctions functions;
  bool tried[kLibraries] = {}, loaded[kLibraries] = {}, started[kLibraries] = {};
  std::string reason[kLibraries];  // why a library cannot be had
};

State& Libraries() {
  static State state;
  return state;
}

int Index(Library library) {
  return static_cast<int>(library);
}

// Loads `library` and takes its listed functions; false (and why) when it cannot.
bool LoadFunctions(Library library, LibraryFunctions& f, std::string* reason) {
#ifdef __EMSCRIPTEN__
  (void)library, (void)reason;
#define PARVELO_LIBRARY(name, file)
#define PARVELO_FUNCTION(fn) f.fn = &::fn;
#include "SdlLibrarySyms.hpp"
#undef PARVELO_LIBRARY
#undef PARVELO_FUNCTION
  return true;
#else
  // Each library's functions are taken only while its part of the list is read.
  const char* file = nullptr;
  void* object = nullptr;
  bool here = false;
  // Keeps the first missing name as the reason but goes on through the rest of the list; without
  // an object it leaves the load error standing.
  auto take = [&](const char* name) -> void* {
    if (!object) return nullptr;
    void* fn = SDL_LoadFunction(object, name);
    if (!fn && reason->empty()) *reason = std::string("cannot use ") + file + ": it has no " + name;
    return fn;
  };
#define PARVELO_LIBRARY(name, path)                                               \
  here = library == Library::name;                                                \
  if (here) {                                                                     \
    file = path;                                                                  \
    if (!(object = SDL_LoadObject(file)))                                         \
      *reason = std::string("cannot load ") + file + " (" + SDL_GetError() + ")"; \
  }
// The list has to name a library before its functions, since here keeps the value set by the last
// PARVELO_LIBRARY entry. Other libraries' pointers are left as they were.
#define PARVELO_FUNCTION(fn) \
  if (here) f.fn = reinterpret_cast<decltype(f.fn)>(take(#fn));
#include "SdlLibrarySyms.hpp"
#undef PARVELO_LIBRARY
#undef PARVELO_FUNCTION
  // An object alone is not enough: one absent function leaves a reason and fails the whole
  // library.
  return object && reason->empty();  // stays loaded to the end
#endif
}

// Starts a loaded library that needs it; false (and why) when it cannot.
bool Start(Library library, const LibraryFunctions& f, std::string* reason) {
  switch (library) {
    case Library::Image:
      f.IMG_Init(IMG_INIT_PNG);
      return true;
    case Library::Font:
      if (f.TTF_Init() == 0) return true;
      *reason = std::string("cannot start the font engine: ") + SDL_GetError();
      return false;
    case Library::Mixer:
      return true;  // the platform starts and stops it with its device
  }
  return false;
}

std::string VersionText(int major, int minor, int patch) {
  return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
}

std::string LoaderState() {
#ifdef __EMSCRIPTEN__
  return "linked";
#else
  FileIdentity cache;
  std::string state = IdentityOf("/etc/ld.so.cache", &cache)
                          ? std::to_string(cache.device) + ' ' + std::to_string(cache.inode) + ' ' +
                                std::to_string(cache.size) + ' ' +
                                std::to_string(cache.modifiedNs) + ' ' +
                                std::to_string(cache.changedNs)
                          : "-";
  std::string env;
  for (const char* name : {"LD_LIBRARY_PATH", "LD_PRELOAD"}) {
    const char* value = std::getenv(name);
    env += value ? value : "";
    // The closing zero keeps the two values apart: a search path of /a with no preload gives
    // /a,0,0, the reverse 0,/a,0. Unset and empty count as the same.
    env += '\0';
  }
  return state + ' ' + std::to_string(ContentHash(env));
#endif
}

}  // namespace

const LibraryFunctions* Load(Library library, std::string* error) {
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
  const int i = Index(library);
  if (!state.tried[i]) {
    state.tried[i] = true;
    state.loaded[i] = LoadFunctions(library, state.functions, &state.reason[i]);
  }
  if (state.loaded[i] && !state.started[i]) {
    state.reason[i].clear();
    state.started[i] = Start(library, state.functions, &state.reason[i]);
  }
  if (state.started[i]) return &state.functions;
  if (error) *error = state.reason[i];
  return nullptr;
}

void StopLibraries() {
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
  // Quits only what is started, so a second call does nothing. The loaded flags stay, so a later
  // Load goes straight to Start.
  if (state.started[Index(Library::Font)]) state.functions.TTF_Quit();
  if (state.started[Index(Library::Image)]) state.functions.IMG_Quit();
  state.started[Index(Library::Font)] = state.started[Index(Library::Image)] = false;
}

std::string LibraryBuild() {
  return "image " +
         VersionText(SDL_IMAGE_MAJOR_VERSION, SDL_IMAGE_MINOR_VERSION, SDL_IMAGE_PATCHLEVEL) +
         "; ttf " + VersionText(SDL_TTF_MAJOR_VERSION, SDL_TTF_MINOR_VERSION, SDL_TTF_PATCHLEVEL) +
         "; build " PARVELO_BUILD_ID "; loader " + LoaderState();
}

}  // namespace engine::sdl
