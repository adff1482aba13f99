/*
 * Steps a 64-bit state and derives whole and float draws from NextU32(), so the order of calls
 * decides which value each caller gets.
 */
#include "platform/random.h"

namespace pf {

void Random::Seed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += seed ^ 0x853c49e6748fea9bULL;
  NextU32();
}

uint32_t Random::NextU32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<uint32_t>(old >> 59u);
  // The mask turns the left shift into 0 when rot is 0; a shift by 32 would be undefined.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-shift with rejection: unbiased.
  uint64_t m = static_cast<uint64_t>(NextU32()) * span;
  auto low = static_cast<uint32_t>(m);
  // Only a low half under span can be biased, so the costly modulo is usually skipped. For span 6
  // the threshold is 4, and low values 0 to 3 are drawn again.
  if (low < span) {
    uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(minInclusive + static_cast<int64_t>(m >> 32));
}

// Keeps 24 bits, which a float holds exactly; dividing by the largest such value makes 1
// reachable.
float Random::Value01() { return static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value01();
}

}  // namespace pf
