/*
 * Turns taps and match results into two stored counters, and shows the prompt from them. The event
 * handlers only park a value; OnAfterFrame takes it, updates the counters and then decides the
 * prompt. The hint is set once, on the first frame.
 */
#include "presentation/dial_coach.h"

#include <cmath>
#include <utility>

#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "match/saturating.h"
#include "platform/world.h"

PF_REGISTER_BEHAVIOUR(DialCoach);

bool DialCoach::Coaching() { return world().store().GetInt(kGoodKey, 0) < kGoodTapsToLearn; }

void DialCoach::OnFirstFrame() {
  if (prompt) prompt->SetActive(false);
  if (hint) hint->SetActive(Coaching());
  // A tap and a match's end are counted with the frame's coaching, at its end, when the prompt
  // they answer goes.
  taps_ = world().events().Subscribe<game::DialTapped>([this](const game::DialTapped& t) { tapped_ = t.closeness; });
  end_ = world().events().Subscribe<game::MatchEnded>([this](const game::MatchEnded& e) { ended_ = e.won; });
}

void DialCoach::OnTap(float closeness) {
  // Strictly above: a closeness of 60 does not count, 60.5 does. Once two are stored, later taps
  // write nothing.
  if (closeness <= kWellTimed || !Coaching()) return;
  pf::Store& store = world().store();
  store.SetInt(kGoodKey, Korvane::SaturatingAdd(store.GetInt(kGoodKey, 0), 1));
}

void DialCoach::OnMatchEnd(bool won, int stage) {
  pf::Store& store = world().store();
  pf::Store::Transaction result(store);  // the count and the coaching it brings back, together
  // A win, or a loss at another stage, breaks the streak.
  if (won || stage != 1) {
    if (store.GetInt(kLossesKey, 0) != 0) store.SetInt(kLossesKey, 0);
    return;
  }
  int losses = Korvane::SaturatingAdd(store.GetInt(kLossesKey, 0), 1);
  // With 2 stored, this loss makes 3: the good taps return to 0, so Coaching() holds again, and
  // the streak restarts.
  if (losses >= kLossesToRelearn) {
    store.SetInt(kGoodKey, 0);
    losses = 0;
  }
  store.SetInt(kLossesKey, losses);
}

void DialCoach::OnAfterFrame() {
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  // Emptied as it is read, so a tap counts once, and before Coaching() is asked below.
  if (tapped_) OnTap(*std::exchange(tapped_, std::nullopt));
  if (ended_) {
    const bool won = *std::exchange(ended_, std::nullopt);
    if (gm && !gm->InMultiplayer()) OnMatchEnd(won, gm->LevelNo());
  }
  if (!gm || !meter) return;
  const bool shown = meter->object().activeInHierarchy();
  // Without the null check, two unset fighters would compare equal and pass as the player's turn.
  bool myTurn = shown && !meter->IsClicked && !gm->IsGameEnd && gm->currentPlayer && gm->currentPlayer == gm->player;
  bool covered = false;
  for (const pf::Ref<pf::Object>& c : covers) covered = covered || (c.Get() && c->activeInHierarchy());
  bool show = myTurn && !covered && Coaching();
  if (prompt && prompt->activeSelf() != show) prompt->SetActive(show);
}
