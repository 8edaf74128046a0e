// Tiny sound files for tests: silent WAV files of an exact length.
#pragma once

#include <cstdint>
#include <string>

namespace sound_fixtures {

// A silent 8 kHz, 8-bit mono WAV file lasting `seconds`.
inline std::string Wav(double seconds) {
  constexpr std::uint32_t kRate = 8000;
  auto samples = static_cast<std::uint32_t>(seconds * kRate + 0.5);
  std::string out;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(36 + samples);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate);  // bytes a second
  u16(1);
  u16(8);
  out += "data";
  u32(samples);
  out.append(samples, static_cast<char>(0x80));
  return out;
}

}  // namespace sound_fixtures
