/*
 * Plays the match's sounds through one controller that outlives scene loads. The first instance
 * created claims the static Instance, and later ones leave it alone. Bell, ambience, crowd and
 * thud go to the controller's own sources through PlayOn, while punches and hits are drawn at
 * random and played on a source the caller passes in.
 */
#include "presentation/sound_controller.h"

#include "platform/world.h"

pf::Ref<SoundController> SoundController::Instance;

const pf::HandlerTable* SoundController::Handlers() const {
  return pf::RegisteredTable<SoundController>([] {
    pf::HandlerTable t;
    t.Add("PlayMatchStart", &SoundController::PlayMatchStart)
        .Add("AmbianceSound", &SoundController::AmbianceSound)
        .Add("OnGameWin", &SoundController::OnGameWin)
        .Add("OnGameOver", &SoundController::OnGameOver)
        .Add("OnGroudHitSound", &SoundController::OnGroudHitSound);
    return t;
  });
}
PF_REGISTER_BEHAVIOUR(SoundController);

void SoundController::OnCreate() {
  if (Instance) return;  // a later scene's controller stays idle
  Instance = this;
  world().KeepAcrossLoads(object());
}

namespace {
void PlayOn(pf::AudioSource& source, std::shared_ptr<pf::AudioClip> clip, bool loop) {
  source.clip = std::move(clip);
  source.loop = loop;
  source.Play();
}
}  // namespace

void SoundController::PlayMatchStart() {
  if (SFX) PlayOn(*SFX, MatchStartBell, false);
}
// BGSounds must be assigned, as must falling below; SFX and Crowd are tested because they may be
// absent.
void SoundController::AmbianceSound() { PlayOn(*BGSounds, Ambiance, true); }
void SoundController::OnGameWin() {
  if (Crowd) PlayOn(*Crowd, GameWin, false);
}
void SoundController::OnGameOver() {
  if (Crowd) PlayOn(*Crowd, GameOver, false);
  // The thud stands outside the Crowd test, so a lost match has it even without a crowd source.
  OnGroudHitSound();
}
void SoundController::OnGroudHitSound() { PlayOn(*falling, fallingSound, false); }

std::shared_ptr<pf::AudioClip> SoundController::Draw(const std::vector<std::shared_ptr<pf::AudioClip>>& pool) {
  // Without this return an empty pool would give an upper bound of -1 and then be indexed.
  if (pool.empty()) return nullptr;
  int i = world().random().Range(0, static_cast<int>(pool.size()) - 1);
  return pool[static_cast<size_t>(i)];
}

void SoundController::PlayHitSound(pf::AudioSource& source) {
  source.clip = Draw(Punches);
  source.Play();
}

// The attack's number is ignored: every attack draws from the same Hit pool.
void SoundController::PlayDamageSound(pf::AudioSource& source, int) {
  source.clip = Draw(Hit);
  source.Play();
}
