// SoundController: the one live owner of the match's sounds: the bell, the
// ambience loop, the crowd, the fall thud, and punches and hits on the fighters' sources.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/scene.h"

class SoundController : public pf::Component {
  PF_COMPONENT(SoundController)
 public:
  static pf::Ref<SoundController> Instance;

  pf::Ref<pf::AudioSource> BGSounds;
  pf::Ref<pf::AudioSource> SFX;    // may be absent
  pf::Ref<pf::AudioSource> Crowd;  // may be absent
  pf::Ref<pf::AudioSource> falling;
  std::vector<std::shared_ptr<pf::AudioClip>> Punches;
  std::vector<std::shared_ptr<pf::AudioClip>> Hit;
  std::shared_ptr<pf::AudioClip> Ambiance;
  std::shared_ptr<pf::AudioClip> MatchStartBell;
  std::shared_ptr<pf::AudioClip> GameOver;
  std::shared_ptr<pf::AudioClip> fallingSound;
  std::shared_ptr<pf::AudioClip> GameWin;

  void OnCreate() override;
  const pf::HandlerTable* Handlers() const override;

  void PlayMatchStart();
  void AmbianceSound();
  void OnGameWin();
  void OnGameOver();
  void OnGroudHitSound();
  void PlayHitSound(pf::AudioSource& source);
  void PlayDamageSound(pf::AudioSource& source, int AttackID);

 private:
  // Index from 0 to the pool's length minus 2: the last clip of a pool never plays.
  std::shared_ptr<pf::AudioClip> Draw(const std::vector<std::shared_ptr<pf::AudioClip>>& pool);
};
