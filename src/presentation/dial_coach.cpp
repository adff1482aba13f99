#include "presentation/dial_coach.h"

#include <cmath>

#include "fighters/character.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "match/saturating.h"
#include "platform/world.h"

PF_REGISTER_BEHAVIOUR(DialCoach);

bool DialCoach::Coaching() { return world().store().GetInt(kGoodKey, 0) < kGoodTapsToLearn; }

void DialCoach::OnFirstFrame() {
  if (prompt) prompt->SetActive(false);
  if (hint) hint->SetActive(Coaching());
}

void DialCoach::OnTap(float closeness) {
  if (closeness <= kWellTimed || !Coaching()) return;
  pf::Store& store = world().store();
  store.SetInt(kGoodKey, Korvane::SaturatingAdd(store.GetInt(kGoodKey, 0), 1));
}

void DialCoach::OnMatchEnd(bool won, int stage) {
  pf::Store& store = world().store();
  pf::Store::Transaction result(store);  // the count and the coaching it brings back, together
  if (won || stage != 1) {
    if (store.GetInt(kLossesKey, 0) != 0) store.SetInt(kLossesKey, 0);
    return;
  }
  int losses = Korvane::SaturatingAdd(store.GetInt(kLossesKey, 0), 1);
  if (losses >= kLossesToRelearn) {
    store.SetInt(kGoodKey, 0);
    losses = 0;
  }
  store.SetInt(kLossesKey, losses);
}

void DialCoach::OnAfterFrame() {
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  if (!gm || !meter) return;
  bool shown = meter->object().activeInHierarchy();
  // A tap is taken at the end of this frame with the needle where it stands
  // now, so its closeness is read here, once per tap the meter will take.
  if (meter->IsClicked && !sawClick_ && shown && meter->rotate) {
    float needle = meter->rotate->transform().localEulerAngles().z;
    if (needle > 180) needle -= 360;
    OnTap(90 - std::fabs(needle));
  }
  sawClick_ = meter->IsClicked;

  if (gm->IsGameEnd && !sawEnd_) {
    sawEnd_ = true;
    bool won = gm->enemy && gm->enemy->currentHealth <= 0;
    if (!gm->InMultiplayer()) OnMatchEnd(won, gm->LevelNo());
  }

  bool myTurn = shown && !meter->IsClicked && !gm->IsGameEnd && gm->currentPlayer && gm->currentPlayer == gm->player;
  bool covered = false;
  for (const pf::Ref<pf::Object>& c : covers) covered = covered || (c.Get() && c->activeInHierarchy());
  bool show = myTurn && !covered && Coaching();
  if (prompt && prompt->activeSelf() != show) prompt->SetActive(show);
}
