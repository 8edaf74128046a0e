#include "SdlLibraries.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "SdlLibraryFacts.hpp"
#include "engine/Storage.hpp"

#ifndef __EMSCRIPTEN__
#include <link.h>
#endif

namespace engine::sdl {

namespace {

std::string VersionText(const SDL_version& v) {
  return std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.patch);
}

std::string VersionText(int major, int minor, int patch) {
  return VersionText(
      SDL_version{static_cast<Uint8>(major), static_cast<Uint8>(minor), static_cast<Uint8>(patch)});
}

// What the font library tells of itself and of the libraries it draws with.
std::string FontVersionsOf(const FontLibrary& ttf) {
  int ft[3] = {0, 0, 0}, hb[3] = {0, 0, 0};
  ttf.GetFreeTypeVersion(&ft[0], &ft[1], &ft[2]);
  ttf.GetHarfBuzzVersion(&hb[0], &hb[1], &hb[2]);
  return "ttf " + VersionText(*ttf.Linked_Version()) + "; freetype " +
         VersionText(ft[0], ft[1], ft[2]) + "; harfbuzz " + VersionText(hb[0], hb[1], hb[2]);
}

// One library as loaded here, and whether its start (Init) is in force.
template <class Library>
struct Slot {
  Library functions;
  bool tried = false, loaded = false, started = false;
  std::string reason;  // why it cannot be had
};

// Starts the font engine of a loaded font library; it tells its own version
// only once started.
bool Start(Slot<FontLibrary>& slot, std::string* error) {
  if (slot.started) return true;
  if (slot.functions.Init() != 0) {
    if (error) *error = std::string("cannot start the font engine: ") + SDL_GetError();
    return false;
  }
  slot.started = true;
  return true;
}

struct State {
  std::mutex mutex;
  Slot<ImageLibrary> images;
  Slot<FontLibrary> fonts;
#ifndef __EMSCRIPTEN__
  std::unique_ptr<LibraryFacts> facts;  // null: none are kept
#endif
};

State& Libraries() {
  static State state;
  return state;
}

#ifdef __EMSCRIPTEN__

bool Load(Slot<ImageLibrary>& slot, State&) {
#define PARVELO_POINT(name) slot.functions.name = &IMG_##name;
  PARVELO_IMAGE_FUNCTIONS(PARVELO_POINT)
#undef PARVELO_POINT
  return true;
}

bool Load(Slot<FontLibrary>& slot, State&) {
#define PARVELO_POINT(name) slot.functions.name = &TTF_##name;
  PARVELO_FONT_FUNCTIONS(PARVELO_POINT)
#undef PARVELO_POINT
  return true;
}

#else

// The files of every object loaded in the process.
std::set<std::string> LoadedObjects() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// Notes what the library loaded under `name` told, and the files loading it
// brought in (those loaded now that were not `before`).
void Remember(State& state, const char* name, std::string version,
              const std::set<std::string>& before) {
  if (!state.facts) return;
  std::vector<std::filesystem::path> files;
  for (const auto& file : LoadedObjects())
    if (!before.count(file)) files.emplace_back(file);
  state.facts->Note(name, std::move(version), files);
}

template <class F>
bool Find(void* library, const char* name, F* out, std::string* reason) {
  *out = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  if (!*out && reason->empty()) *reason = std::string("it has no ") + name;
  return *out != nullptr;
}

// Loads `file` and finds the functions `find` names; false (and why) when it cannot.
template <class Slot, class FindAll>
bool LoadFrom(const char* file, Slot& slot, FindAll find, std::set<std::string>* before) {
  *before = LoadedObjects();
  void* library = SDL_LoadObject(file);
  if (!library) {
    slot.reason = std::string("cannot load ") + file + " (" + SDL_GetError() + ")";
    return false;
  }
  std::string missing;
  if (!find(library, &missing)) {
    slot.reason = std::string("cannot use ") + file + ": " + missing;
    return false;
  }
  return true;  // stays loaded to the end: what it made may outlive any owner
}

bool Load(Slot<ImageLibrary>& slot, State& state) {
  std::set<std::string> before;
  auto find = [&slot](void* library, std::string* missing) {
    bool all = true;
#define PARVELO_FIND(name) all = Find(library, "IMG_" #name, &slot.functions.name, missing) && all;
    PARVELO_IMAGE_FUNCTIONS(PARVELO_FIND)
#undef PARVELO_FIND
    return all;
  };
  if (!LoadFrom(PARVELO_IMAGE_LIBRARY, slot, find, &before)) return false;
  Remember(state, PARVELO_IMAGE_LIBRARY, VersionText(*slot.functions.Linked_Version()), before);
  return true;
}

bool Load(Slot<FontLibrary>& slot, State& state) {
  std::set<std::string> before;
  auto find = [&slot](void* library, std::string* missing) {
    bool all = true;
#define PARVELO_FIND(name) all = Find(library, "TTF_" #name, &slot.functions.name, missing) && all;
    PARVELO_FONT_FUNCTIONS(PARVELO_FIND)
#undef PARVELO_FIND
    return all;
  };
  if (!LoadFrom(PARVELO_FONT_LIBRARY, slot, find, &before)) return false;
  if (Start(slot, nullptr))
    Remember(state, PARVELO_FONT_LIBRARY, FontVersionsOf(slot.functions), before);
  return true;  // a font engine that cannot start says why when asked for (Fonts)
}

// What the facts file says of the library loaded under `name`, while it holds.
const std::string* Told(State& state, const char* name) {
  return state.facts ? state.facts->Told(name) : nullptr;
}

#endif

// The slot's library, loaded once.
template <class Library>
bool Loaded(Slot<Library>& slot, State& state) {
  if (!slot.tried) {
    slot.tried = true;
    slot.loaded = Load(slot, state);
  }
  return slot.loaded;
}

}  // namespace

const ImageLibrary* Images(std::string* error) {
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
  auto& slot = state.images;
  if (!Loaded(slot, state)) {
    if (error) *error = slot.reason;
    return nullptr;
  }
  if (!slot.started) {
    slot.started = true;
    slot.functions.Init(IMG_INIT_PNG);
  }
  return &slot.functions;
}

const FontLibrary* Fonts(std::string* error) {
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
  auto& slot = state.fonts;
  if (!Loaded(slot, state)) {
    if (error) *error = slot.reason;
    return nullptr;
  }
  return Start(slot, error) ? &slot.functions : nullptr;
}

void StopLibraries() {
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
  if (state.fonts.started) state.fonts.functions.Quit();
  if (state.images.started) state.images.functions.Quit();
  state.fonts.started = state.images.started = false;
}

void KeepLibraryFactsIn(std::filesystem::path folder) {
#ifndef __EMSCRIPTEN__
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
  state.facts = folder.empty()
                    ? nullptr
                    : std::make_unique<LibraryFacts>(MakePosixStorage(), std::move(folder),
                                                     LibraryFacts::LoaderState());
#else
  (void)folder;
#endif
}

SDL_version ImageVersion() {
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
#ifndef __EMSCRIPTEN__
  if (!state.images.loaded) {
    unsigned major = 0, minor = 0, patch = 0;
    char end = 0;
    if (const std::string* told = Told(state, PARVELO_IMAGE_LIBRARY);
        told && std::sscanf(told->c_str(), "%u.%u.%u%c", &major, &minor, &patch, &end) == 3 &&
        major < 256 && minor < 256 && patch < 256)
      return {static_cast<Uint8>(major), static_cast<Uint8>(minor), static_cast<Uint8>(patch)};
  }
#endif
  if (!Loaded(state.images, state)) return {0, 0, 0};
  return *state.images.functions.Linked_Version();
}

std::string FontVersions() {
  State& state = Libraries();
  std::lock_guard lock(state.mutex);
#ifndef __EMSCRIPTEN__
  if (!state.fonts.loaded)
    if (const std::string* told = Told(state, PARVELO_FONT_LIBRARY)) return *told;
#endif
  if (!Loaded(state.fonts, state) || !Start(state.fonts, nullptr)) return {};
  return FontVersionsOf(state.fonts.functions);
}

}  // namespace engine::sdl
