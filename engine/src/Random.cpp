/*
 * Produces repeatable random numbers: the same seed or restored state gives the same sequence.
 * Seed spreads one number over four state words, Next advances them, and the range and fraction
 * methods each shape what Next returns.
 */
#include "engine/Random.hpp"

namespace engine {
namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::Seed(std::uint64_t seed) {
  seed_ = seed;
  std::uint64_t x = seed;
  // SplitMix maps different inputs to different outputs, so at most one of the four words can be
  // zero.
  for (auto& s : state_) s = SplitMix(x);
}

// xoshiro256**
std::uint64_t Random::Next() {
  std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first, since the distance between two ints may not fit an int.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  std::uint64_t r;
  // With 15 as the largest draw and a span of 4, the limit would be 12: draws 12 to 15 are
  // repeated, leaving three for each remainder.
  do r = Next();
  while (r >= limit);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

// 24 bits fit a float exactly, so the result stays below 1.
float Random::Value() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }

float Random::Range(float minInclusive, float maxInclusive) {
  // Dividing by the largest 53-bit number lets u reach 1, so the upper end can occur.
  double u = static_cast<double>(Next() >> 11) / static_cast<double>((1ull << 53) - 1);
  return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * u);
}

Random::State Random::GetState() const {
  return {state_[0], state_[1], state_[2], state_[3]};
}

bool Random::SetState(const State& state) {
  // From an all-zero state Next would return zero for ever.
  if (state == State{}) return false;
  for (std::size_t i = 0; i < state.size(); ++i) state_[i] = state[i];
  return true;
}

}  // namespace engine
