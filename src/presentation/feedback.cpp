#include "presentation/feedback.h"

#include <algorithm>
#include <utility>

#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "platform/world.h"
#include "presentation/sound_controller.h"
#include "scenes/art.h"
#include "ui/ui_manager.h"

PF_REGISTER_BEHAVIOUR(Feedback);

void Feedback::OnCreate() { Listen(); }

// What the events of a frame call for is played after the frame, in one order, as a player
// hears it: a tick, a launch, then one answer to what was bought or chosen (the strongest), then
// a level-up.
void Feedback::Listen() {
  pf::Events& events = world().events();
  auto answer = [this](Answer a, const std::shared_ptr<pf::AudioClip>& clip) {
    if (a < answer_) {
      answer_ = a;
      answerClip_ = clip;
    }
  };
  heard_.push_back(events.Subscribe<game::Purchased>([this, answer](const game::Purchased& p) {
    const bool video = p.paidBy == game::PaidBy::Video;
    if (p.item == game::Item::Fighter) answer(video ? Answer::FighterGiven : Answer::FighterBought, video ? Reward : RosterBuy);
    else answer(Answer::Stocked, video ? Reward : Coins);
  }));
  heard_.push_back(events.Subscribe<game::FighterSelected>([this, answer](const game::FighterSelected& f) {
    answer(Answer::Chosen, RosterSelect);
    portrait_ = f.index;
  }));
  heard_.push_back(events.Subscribe<game::LevelUp>([this](const game::LevelUp&) { levelUp_ = true; }));
  heard_.push_back(events.Subscribe<game::ItemUsed>([this](const game::ItemUsed& u) {
    launched_ = launched_ || u.item == game::Item::SpecialAttack;
  }));
  // At 0 the punch goes by itself and makes its own sound.
  heard_.push_back(events.Subscribe<game::CountdownTicked>([this](const game::CountdownTicked& t) {
    tick_ = t.value == 1 ? TickLast : t.value == 0 ? nullptr : Tick;
  }));
  heard_.push_back(events.Subscribe<game::MatchStarted>([this](const game::MatchStarted&) { matchBegun_ = true; }));
}

void Feedback::OnFirstFrame() {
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

  // Music: the menus' loop until the match begins, the match's after it. The arena's own sounds
  // belong to the match and fall silent on the menus.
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

  if (tick_) Play(cue.Get(), std::exchange(tick_, nullptr));
  if (std::exchange(launched_, false)) Play(cue.Get(), MagicLaunch);
  if (answer_ != Answer::None) Play(outcome.Get(), answerClip_);
  answer_ = Answer::None;
  answerClip_ = nullptr;
  if (std::exchange(levelUp_, false)) Play(outcome.Get(), LevelUp);
  if (portrait_ >= 0) ShowSelectedPortrait(std::exchange(portrait_, -1));
}
