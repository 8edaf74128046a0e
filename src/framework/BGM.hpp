// The music tracks. Track T is the sound resource "Audio/BGM/" followed by T's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace net::quillfen {

#define PARVELO_BGM_LIST(X) \
  X(BGM_game, 0)            \
  X(BGM_BOSS, 1)            \
  X(BGM_main, 2)            \
  X(BGM_block, 3)           \
  X(BGM_fight, 4)

enum class BGM : std::int32_t {
#define PARVELO_BGM_VALUE(name, value) name = value,
  PARVELO_BGM_LIST(PARVELO_BGM_VALUE)
#undef PARVELO_BGM_VALUE
};

// The track's name as written above; "" for a value that names no track.
constexpr std::string_view NameOf(BGM track) {
  switch (track) {
#define PARVELO_BGM_NAME(name, value) \
  case BGM::name:                     \
    return #name;
    PARVELO_BGM_LIST(PARVELO_BGM_NAME)
#undef PARVELO_BGM_NAME
  }
  return {};
}

// Folder of the music resources.
inline constexpr std::string_view kBGMFolder = "Audio/BGM/";

inline std::string ResourcePathOf(BGM track) {
  return std::string(kBGMFolder) + std::string(NameOf(track));
}

}  // namespace net::quillfen
