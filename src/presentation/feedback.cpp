#include "presentation/feedback.h"

#include <algorithm>

#include "fighters/character.h"
#include "match/game_manager.h"
#include "platform/world.h"
#include "presentation/sound_controller.h"
#include "roster/player_selection.h"
#include "scenes/art.h"
#include "ui/ui_manager.h"

PF_REGISTER_BEHAVIOUR(Feedback);

void Feedback::OnFirstFrame() {
  for (const char* name : art::kCharacterNames) ownershipKeys_.push_back(Korvane::PlayerSelection::Skin::OwnershipKey(name));
  if (Korvane::GameManager* gm = Korvane::GameManager::Instance.Get(); gm && gm->player) {
    // The same keys as the director's profile accessors for the player's fighter.
    healthKey_ = gm->player->myName + "HealthLevel";
    powerKey_ = gm->player->myName + "PowerLevel";
  }
  last_ = Read();
  haveLast_ = true;
  if (pf::Button* start = startPanel ? startPanel->GetComponent<pf::Button>() : nullptr) {
    pf::Ref<Feedback> self(this);
    start->AddListener([self] {
      if (self) self->matchBegun_ = true;
    });
  }
  if (SoundController* sc = SoundController::Instance.Get())
    for (const pf::Ref<pf::AudioSource>& a : {sc->BGSounds, sc->Crowd})
      if (a) arena_.push_back({a, a->volume});
}

void Feedback::FadeArenaSounds(bool menus) {
  const float step = world().time().unscaledDeltaTime / kArenaFadeSeconds;
  for (ArenaSound& a : arena_) {
    pf::AudioSource* s = a.source.Get();
    if (!s) continue;
    if (!menus) {
      // A match: the sources play at their own level (the director starts the murmur).
      s->volume = a.volume;
      continue;
    }
    if (!s->isPlaying()) continue;
    s->volume = std::max(0.0f, s->volume - a.volume * step);
    if (s->volume > 0) continue;
    s->Stop();
    s->volume = a.volume;
  }
}

Feedback::Profile Feedback::Read() {
  Profile p;
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  pf::Store& store = world().store();
  lastRevision_ = store.Revision();
  lastManager_ = gm;
  if (!gm) return p;
  p.cash = gm->Cash();
  if (!healthKey_.empty()) {
    p.health = store.GetInt(healthKey_, 0);
    p.power = store.GetInt(powerKey_, 0);
  }
  p.attacks = gm->TotalAttacks();
  p.shields = gm->TotalShields();
  for (const std::string& key : ownershipKeys_)
    if (store.GetInt(key, 0) == 1) ++p.owned;
  p.level = store.GetInt("CurrentLvl", 0);
  p.selected = gm->SelectedPlayer();
  return p;
}

void Feedback::Play(pf::AudioSource* source, const std::shared_ptr<pf::AudioClip>& clip) {
  if (!source || !clip) return;
  source->clip = clip;
  source->loop = false;
  source->Play();
}

void Feedback::HookButtons() {
  pf::Ref<Feedback> self(this);
  for (pf::Button* b : world().FindObjectsOfType<pf::Button>(true)) {
    if (b->object().name() == silentButton) continue;
    bool known = false;
    for (const pf::Ref<pf::Button>& h : hooked_) known = known || h.Get() == b;
    if (known) continue;
    hooked_.emplace_back(b);
    b->AddListener([self] {
      if (self) self->Play(self->press.Get(), self->Click);
    });
  }
}

void Feedback::ShowSelectedPortrait(int selected) {
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  if (!gm || !gm->uiManager || !gm->player || gm->player->levelBodies.empty()) return;
  // The same pick of a body as the fighter makes when it dresses for the next match.
  int n = static_cast<int>(gm->player->levelBodies.size());
  int i = selected < 0 ? 0 : selected % n;
  if (pf::Object* body = gm->player->levelBodies[static_cast<size_t>(i)].Get())
    gm->uiManager->SetPlayerIcon(gm->getIcon(body->name()));
}

void Feedback::OnAfterFrame() {
  // After the frame's hooks, so that buttons made on a first frame exist by now.
  if (framesToRescan_-- <= 0) {
    HookButtons();
    framesToRescan_ = kRescanFrames;
  }

  // Music: the menus' loop while the start panel shows, the match's after it. The arena's own
  // sounds belong to the match and fall silent on the menus.
  const bool menus = startPanel && !matchBegun_;
  FadeArenaSounds(menus);
  if (music) {
    const std::shared_ptr<pf::AudioClip>& wanted = menus ? MenuMusic : MatchMusic;
    if (wanted && music->clip != wanted) {
      music->clip = wanted;
      music->loop = true;
      music->Play();
    }
  }

  // The versus countdown: a tick as each second shows, a distinct one for the last.
  if (countdown) {
    if (!countdown->object().activeInHierarchy()) {
      lastTick_.clear();
    } else if (countdown->text() != lastTick_) {
      lastTick_ = countdown->text();
      // At "0" the punch goes by itself and makes its own sound.
      if (lastTick_ == "1") Play(cue.Get(), TickLast);
      else if (lastTick_ != "0") Play(cue.Get(), Tick);
    }
  }

  if (!haveLast_) return;
  // Every value the cues compare is read from the profile.
  if (world().store().Revision() == lastRevision_ && Korvane::GameManager::Instance.Get() == lastManager_) return;
  Profile now = Read();
  const Profile was = last_;
  last_ = now;
  bool paid = now.cash < was.cash;
  bool picked = now.selected != was.selected;
  bool stocked = now.health > was.health || now.power > was.power || now.attacks > was.attacks || now.shields > was.shields;
  if (now.attacks < was.attacks) Play(cue.Get(), MagicLaunch);
  if (now.owned > was.owned && paid) {
    Play(outcome.Get(), RosterBuy);
  } else if (now.owned > was.owned && !picked) {
    Play(outcome.Get(), Reward);  // a fighter for a watched video
  } else if (picked) {
    Play(outcome.Get(), RosterSelect);
  } else if (stocked) {
    Play(outcome.Get(), paid ? Coins : Reward);
  }
  // The level a new profile starts at is no level-up.
  if (now.level > was.level && was.level > 0) Play(outcome.Get(), LevelUp);
  if (picked) ShowSelectedPortrait(now.selected);
}
