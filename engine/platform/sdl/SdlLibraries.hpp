// The picture and font libraries, loaded when first needed. On the desktop they
// are not linked in: with their own libraries (the picture formats', the font
// engine and its shaper) they would cost a start more than a tenth of its time
// before main() runs, and a start whose pictures and text come from the raster
// and text caches uses neither. The web build links them in and points at
// their functions directly.
//
// The caches' keys need the libraries' versions, which a library tells only once
// loaded. So what they told is kept between runs in a small file beside the
// caches (SdlLibraryFacts.hpp), with the identity of every file that loading
// them brought in and of what decides which files the loader finds. While all of
// those are the same, the same files would be loaded, and what they told holds
// without loading them. Anything else (no file, a damaged one, a library updated
// or found elsewhere) loads the library to ask, and the file is written anew.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <string>

namespace engine::sdl {

#define PARVELO_IMAGE_FUNCTIONS(X) \
  X(Init) X(Quit) X(Linked_Version) X(Load) X(LoadSizedSVG_RW) X(SavePNG)
#define PARVELO_FONT_FUNCTIONS(X)                                                                  \
  X(Init)                                                                                          \
  X(Quit)                                                                                          \
  X(Linked_Version)                                                                                \
  X(GetFreeTypeVersion)                                                                            \
  X(GetHarfBuzzVersion) X(OpenFont) X(OpenFontRW) X(CloseFont) X(SetFontOutline) X(SetFontStyle)   \
      X(SetFontSize) X(SetFontHinting) X(FontHeight) X(FontLineSkip) X(GlyphMetrics32) X(SizeUTF8) \
          X(RenderUTF8_Blended)

// Each function under its name without the prefix, of the type its header declares.
struct ImageLibrary {
#define PARVELO_MEMBER(name) decltype(&IMG_##name) name = nullptr;
  PARVELO_IMAGE_FUNCTIONS(PARVELO_MEMBER)
#undef PARVELO_MEMBER
};
struct FontLibrary {
#define PARVELO_MEMBER(name) decltype(&TTF_##name) name = nullptr;
  PARVELO_FONT_FUNCTIONS(PARVELO_MEMBER)
#undef PARVELO_MEMBER
};

// The library, loaded and started on the first call (from one thread at a
// time); null when it cannot be had, and `error` (when given) says why.
const ImageLibrary* Images(std::string* error = nullptr);
const FontLibrary* Fonts(std::string* error = nullptr);
// Stops the libraries started (as the platform closes); a later call to Images
// or Fonts starts them again. The libraries stay loaded to the end.
void StopLibraries();

// Where what the libraries told of themselves is kept between runs: the file
// LibraryFacts::kFileName in `folder` (empty: nowhere; they are loaded to ask).
void KeepLibraryFactsIn(std::filesystem::path folder);
// The picture library's version ({0, 0, 0} when it cannot be told); and the
// font library's with its font engine's and shaper's ("ttf 2.20.1; freetype
// 2.12.1; harfbuzz 6.0.0"; empty when it cannot be told). From the facts file
// while it holds, else from the library, loaded for it.
SDL_version ImageVersion();
std::string FontVersions();

}  // namespace engine::sdl
