// The picture, font and sound libraries, loaded when first needed. On the
// desktop they are not linked in: with their own libraries (the picture
// formats', the font engine and its shaper, the sound decoders) they would cost
// a start more than a tenth of its time before main() runs, and a start whose
// pictures and text come from the raster and text caches uses none of them;
// sound opens after the first frame. The web build links them in and points at
// their functions directly. The functions taken from each library are listed
// once, in SdlLibrarySyms.hpp.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <string>

namespace engine::sdl {

enum class Library { Image, Font, Mixer };

// Every listed function under its own name, of the type its header declares;
// null until its library is loaded.
struct LibraryFunctions {
#define PARVELO_LIBRARY(name, file)
#define PARVELO_FUNCTION(fn) decltype(&::fn) fn = nullptr;
#include "SdlLibrarySyms.hpp"
#undef PARVELO_LIBRARY
#undef PARVELO_FUNCTION
};

// The functions, with `library` loaded (and, for the picture and font
// libraries, started) on the first call; null when it cannot be had, and
// `error` (when given) says why. Any thread may call; the calls take turns.
const LibraryFunctions* Load(Library library, std::string* error = nullptr);
// Stops the picture and font libraries (as the platform closes); a later Load
// starts them again. The libraries stay loaded to the end: what they made may
// outlive any owner.
void StopLibraries();

// What the raster and text caches are keyed by besides their own versions, told
// without loading any library: the versions of the library headers this build
// was made with, the game's build, and where the dynamic loader would find the
// libraries (its cache of the system's libraries, as the file system tells its
// identity, and the environment's search path and preloads). A library updated
// by the system rewrites that cache, so what was drawn with the old one is
// drawn anew.
std::string LibraryBuild();

}  // namespace engine::sdl
