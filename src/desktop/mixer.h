// A small software mixer of the game's audio sources into one mono stream.
// It runs on the main thread between frames, so it reads the sources without locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"

namespace desktop {

class Mixer {
 public:
  explicit Mixer(int outputRate) : outputRate_(outputRate) {}
  int outputRate() const { return outputRate_; }

  // Adds `frames` samples of every playing, active and enabled source to `out`
  // and advances their cursors. A source that was played again since the last
  // mix starts from its beginning. Under the global pause nothing is added and
  // nothing advances, so sounds resume where they stopped.
  void Mix(const std::vector<pf::AudioSource*>& sources, const pf::AudioSettings& settings, float* out,
           size_t frames);

 private:
  struct Voice {
    uint64_t playCount = 0;
    double position = 0;  // in the clip's samples, with the fraction the resampling needs
    const pf::AudioClip* clip = nullptr;
  };
  int outputRate_;
  std::unordered_map<const pf::AudioSource*, Voice> voices_;
};

}  // namespace desktop
