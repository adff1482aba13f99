// Seedable random source (PCG32). Same seed, same sequence, on every platform:
// the standard library's distributions differ between implementations, so the
// ranges are drawn here.
#pragma once

#include <cstdint>

namespace pf {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // Uniform whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  float Value01();  // [0, 1]

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace pf
