/*
 * Loads a picture and converts it to RGBA bytes in tightly packed rows, freeing each SDL surface
 * on the way; a failure gives nothing and fills `error` when one was passed.
 */
#include "SdlImage.hpp"

#include "SdlLibraries.hpp"

#include <SDL.h>

#include <cstring>

namespace engine::sdl {

std::optional<Image> ReadImage(const std::filesystem::path& file, std::string* error) {
  std::string why;
  const LibraryFunctions* img = Load(Library::Image, &why);
  SDL_Surface* loaded = img ? img->IMG_Load(file.string().c_str()) : nullptr;
  if (!loaded) {
    if (error) *error = file.string() + ": " + (img ? SDL_GetError() : why);
    return std::nullopt;
  }
  // RGBA32 means the bytes lie in memory as R, G, B, A whatever the machine's endianness.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    if (error) *error = file.string() + ": " + SDL_GetError();
    return std::nullopt;
  }
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.rgba.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // Copied row by row, since `pitch` may be longer than w * 4 bytes and the padding must stay out.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(
        image.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) * 4,
        static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
        static_cast<std::size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace engine::sdl
