// Feedback: the sounds around the fight that the fight itself does not make:
// a press on every button, coins for a purchase paid in cash, a chime for a
// video reward, a fanfare at a level-up, the versus countdown's ticks, the
// Magic Punch's launch, the roster's buy and pick, and a music loop for the
// menus and another for the match. It also keeps the HUD's portrait on the
// fighter the roster has selected.
//
// It is told what happened by the game's events (a purchase, a level, a tick, a fighter chosen)
// rather than called by the rules, so the rules' code stays as it is and a sound can never change
// what happens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/events.h"
#include "platform/scene.h"
#include "platform/ui.h"

class Feedback : public pf::Component {
  PF_COMPONENT(Feedback)
 public:
  // --- content ---
  pf::Ref<pf::AudioSource> press;    // button presses
  pf::Ref<pf::AudioSource> outcome;  // what a press brought: coins, a reward, a new fighter, a level
  pf::Ref<pf::AudioSource> cue;      // the countdown and the Magic Punch
  pf::Ref<pf::AudioSource> music;
  std::shared_ptr<pf::AudioClip> Click, Coins, Reward, LevelUp, Tick, TickLast, MagicLaunch, RosterBuy, RosterSelect;
  std::shared_ptr<pf::AudioClip> MenuMusic, MatchMusic;
  pf::Ref<pf::Object> startPanel;  // the menus' own panel: absent where the scene is a match only
  // Buttons named here press silently: the attack tap has its punch.
  std::string silentButton = "TapArea";
  // Panels make their buttons when first shown (the roster): new ones are looked for this often.
  static constexpr int kRescanFrames = 20;
  // The arena's murmur and crowd fade out over this long once the menus show.
  static constexpr float kArenaFadeSeconds = 0.6f;

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  void Play(pf::AudioSource* source, const std::shared_ptr<pf::AudioClip>& clip);
  void HookButtons();
  void ShowSelectedPortrait(int selected);
  void FadeArenaSounds(bool menus);
  void Listen();

  std::vector<pf::Subscription> heard_;
  // What this frame's events call for, played after it. Of the answers to a purchase or a choice
  // only the strongest sounds: a fighter bought is chosen in the same breath, and its buy stands for both.
  enum class Answer { FighterBought, FighterGiven, Chosen, Stocked, None };
  Answer answer_ = Answer::None;
  std::shared_ptr<pf::AudioClip> answerClip_, tick_;
  bool launched_ = false, levelUp_ = false;
  int portrait_ = -1;
  std::vector<pf::Ref<pf::Button>> hooked_;
  int framesToRescan_ = 0;
  // The arena's sources (kept across loads by the sound controller) and the level each plays at.
  struct ArenaSound {
    pf::Ref<pf::AudioSource> source;
    float volume = 1;
  };
  std::vector<ArenaSound> arena_;
  // The screen, not a panel, picks the music: the menus until the match begins (the roster hides
  // the start panel too, and is still the menus).
  bool matchBegun_ = false;
};
