// Sums of the profile's numbers that stop at the ends of an int instead of wrapping
// round: the most cash there is plus a reward is still the most cash there is.
#pragma once

#include <limits>

namespace Korvane {

inline int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

}  // namespace Korvane
