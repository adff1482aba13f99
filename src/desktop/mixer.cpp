// Mixing the audio sources: linear resampling, looping, restarts and the pause.
#include "desktop/mixer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace desktop {

void Mixer::Mix(const std::vector<pf::AudioSource*>& sources, const pf::AudioSettings& settings, float* out,
                size_t frames) {
  // Forget voices of sources that are gone, so a new source at a reused address starts clean.
  std::unordered_set<const pf::AudioSource*> live(sources.begin(), sources.end());
  for (auto it = voices_.begin(); it != voices_.end();) it = live.count(it->first) ? std::next(it) : voices_.erase(it);
  if (settings.paused) return;

  for (pf::AudioSource* s : sources) {
    if (!s || !s->isPlaying() || !s->clip || !s->isActiveAndEnabled()) continue;
    const pf::AudioClip& clip = *s->clip;
    const size_t length = clip.samples.size();
    if (length == 0 || clip.sampleRate <= 0) {
      s->MarkFinished();
      continue;
    }
    Voice& v = voices_[s];
    if (v.playCount != s->playCount || v.clip != &clip || static_cast<size_t>(v.position) != s->cursor) {
      // Played again, given another clip, or moved by the game: follow the source's cursor.
      v.playCount = s->playCount;
      v.clip = &clip;
      v.position = static_cast<double>(s->cursor);
    }
    const double step = static_cast<double>(clip.sampleRate) / outputRate_;
    const float gain = s->volume * settings.masterVolume;
    const auto len = static_cast<double>(length);
    bool finished = false;
    for (size_t i = 0; i < frames; ++i) {
      if (v.position >= len) {
        if (!s->loop) {
          finished = true;
          break;
        }
        v.position = std::fmod(v.position, len);
      }
      auto i0 = static_cast<size_t>(v.position);
      float frac = static_cast<float>(v.position - static_cast<double>(i0));
      size_t i1 = i0 + 1 < length ? i0 + 1 : (s->loop ? 0 : i0);
      out[i] += gain * (clip.samples[i0] + (clip.samples[i1] - clip.samples[i0]) * frac);
      v.position += step;
    }
    if (finished) {
      s->MarkFinished();
      s->cursor = length;
      voices_.erase(s);
    } else {
      if (v.position >= len && s->loop) v.position = std::fmod(v.position, len);
      s->cursor = std::min(length, static_cast<size_t>(v.position));
    }
  }
  for (size_t i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace desktop
