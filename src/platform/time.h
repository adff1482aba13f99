// Game time: the clock is sampled once per frame; every wait in the game uses the
// scaled values, so a time scale of 0 stands the game still.
#pragma once

#include <cstdint>

namespace pf {

struct Time {
  double time = 0;             // game seconds, scaled
  float deltaTime = 0;         // the last frame, scaled
  float timeScale = 1;
  double unscaledTime = 0;     // seconds of frames run, whatever the scale
  float unscaledDeltaTime = 0;
  int64_t frameCount = 0;      // frames started; the first frame is 1
  float fixedDeltaTime = 0.02f;  // physics step, scaled seconds

  // Waits compare against sums of frame steps; this absorbs their rounding.
  static constexpr double kEpsilon = 1e-6;
};

}  // namespace pf
