// The audio model: PCM clips, sources on objects, and a global pause.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace pf {

struct AudioClip {
  std::string name;
  int sampleRate = 22050;
  std::vector<float> samples;  // mono, -1..1
  float length() const { return samples.empty() ? 0.0f : static_cast<float>(samples.size()) / static_cast<float>(sampleRate); }
};

struct AudioSettings {
  bool paused = false;  // pauses every source at once (the sound setting)
  float masterVolume = 1;
};

class AudioSource : public Component {
  PF_COMPONENT(AudioSource)
 public:
  PF_CLONABLE(AudioSource)
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1;
  bool playOnCreate = false;

  // Starts the clip from its beginning, replacing whatever this source played.
  void Play();
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  // Playback position in samples, advanced by the front-end's mixer.
  size_t cursor = 0;
  // Incremented at every Play, so a mixer can tell a restart from a continuation.
  uint64_t playCount = 0;
  void MarkFinished() { playing_ = false; }

  void OnCreate() override {
    if (playOnCreate) Play();
  }

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  bool playing_ = false;
};

}  // namespace pf
