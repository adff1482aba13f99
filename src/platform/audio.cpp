/*
 * Playing only sets fields that a mixer reads; no sound is made here.
 */
#include "platform/audio.h"

#include "platform/world.h"

namespace pf {

void AudioSource::Play() {
  // With no clip this stops the source, yet playCount still rises.
  playing_ = clip != nullptr;
  cursor = 0;
  ++playCount;
  Trace& tr = world().trace();
  if (tr.wanted())
    tr.Emit("sound", {{"source", object().name()}, {"clip", clip ? clip->name : ""}, {"loop", loop}});
}

void AudioSource::OnAttached() { world().RegisterAudioSource(this, true); }
void AudioSource::OnDetached() { world().RegisterAudioSource(this, false); }

}  // namespace pf
