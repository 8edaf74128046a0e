// Pictures as plain pixels, read with the backend's image loader (used to
// compare screenshots).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::sdl {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
  const std::uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                             4;
  }
};

// Reads a PNG (or any picture the loader knows); nothing, and why in `error`, when it cannot.
std::optional<Image> ReadImage(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace engine::sdl
