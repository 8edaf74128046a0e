// The engine's one random source. Deterministic for a given seed on every platform.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint64_t Seed() const { return seed_; }
  std::uint64_t Next();
  // Uniform integer in [minInclusive, maxExclusive); returns min when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1).
  float Value();

  // The generator's whole state: a run carried on from it draws what the first would
  // have drawn next (a stage resumed after the game was closed).
  using State = std::array<std::uint64_t, 4>;
  State GetState() const;
  // False (nothing changed) for the all-zero state, which the generator cannot leave.
  bool SetState(const State& state);

 private:
  std::uint64_t seed_ = 1;
  std::uint64_t state_[4] = {};
};

}  // namespace engine
