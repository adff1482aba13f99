#include "presentation/shield_coach.h"

#include <cmath>
#include <numbers>

#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "platform/world.h"

PF_REGISTER_BEHAVIOUR(ShieldCoach);

void ShieldCoach::OnCreate() {
  hits_ = world().events().Subscribe<game::HitLanded>([this](const game::HitLanded& h) {
    if (h.blocked && h.attacker == game::Side::Opponent) OnBlocked();
  });
}

void ShieldCoach::OnBlocked() {
  if (blocked) blocked->SetActive(true);
  burstLeft_ = kBurstSeconds;
  if (source && Blocked) {
    source->clip = Blocked;
    source->loop = false;
    source->Play();
  }
  pf::Store& store = world().store();
  if (store.GetInt(kLearntKey, 0) == 0) store.SetInt(kLearntKey, 1);
}

void ShieldCoach::OnFirstFrame() {
  if (prompt && prompt->activeSelf()) prompt->SetActive(false);
  if (blocked && blocked->activeSelf()) blocked->SetActive(false);
  if (glow) glow->color.a = 0;
}

bool ShieldCoach::WouldBlock() const {
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  if (!gm || !gm->enemy || gm->IsGameEnd || !button || !button->activeInHierarchy()) return false;
  const double lands = gm->enemy->NextBlowLands();
  const double now = world().time().time;
  const double frame = world().time().deltaTime > 0 ? world().time().deltaTime : 1.0 / 60;
  // A tap seen on this frame's picture reaches the game on the next frame: the shield it raises
  // must still be up when the blow lands, and come before it.
  return lands > now + frame && lands < now + frame + kShieldSeconds;
}

void ShieldCoach::OnAfterFrame() {
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  if (!gm || !gm->player) return;
  const bool now = WouldBlock();
  if (glow) {
    // A quick pulse, so the button calls for the press without a word.
    const float beat = static_cast<float>(std::sin(world().time().unscaledTime * 2 * std::numbers::pi * 3));
    glow->color.a = now ? 0.45f + 0.3f * beat : 0;
  }
  pf::Store& store = world().store();
  const bool learnt = store.GetInt(kLearntKey, 0) != 0;
  bool covered = false;
  for (const pf::Ref<pf::Object>& c : covers) covered = covered || (c.Get() && c->activeInHierarchy());
  const bool showPrompt = now && !learnt && !covered;
  if (prompt && prompt->activeSelf() != showPrompt) prompt->SetActive(showPrompt);

  if (burstLeft_ > 0) {
    burstLeft_ -= world().time().deltaTime;
    if (burstLeft_ <= 0 && blocked) blocked->SetActive(false);
  }
  if (blocked && blocked->activeSelf()) {
    // The burst swells in, then holds.
    const float t = 1 - burstLeft_ / kBurstSeconds;
    const float s = t < 0.15f ? 0.6f + t / 0.15f * 0.5f : 1.1f - std::min(0.1f, (t - 0.15f));
    blocked->transform().SetLocalScale({s, s, 1});
  }
}
