// Feedback: the sounds around the fight that the fight itself does not make:
// a press on every button, coins for a purchase paid in cash, a chime for a
// video reward, a fanfare at a level-up, the versus countdown's ticks, the
// Magic Punch's launch, the roster's buy and pick, and a music loop for the
// menus and another for the match. It also keeps the HUD's portrait on the
// fighter the roster has selected.
//
// It watches what the player sees and the profile after every frame rather
// than being called by the game, so the rules' code stays as it is and a
// sound can never change what happens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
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
  pf::Ref<pf::Object> startPanel;  // its button starts the match; until then the menus' music plays
  pf::Ref<pf::Text> countdown;     // the versus countdown's number; may be absent
  // Buttons named here press silently: the attack tap has its punch.
  std::string silentButton = "TapArea";
  // Panels make their buttons when first shown (the roster): new ones are looked for this often.
  static constexpr int kRescanFrames = 20;
  // The arena's murmur and crowd fade out over this long once the menus show.
  static constexpr float kArenaFadeSeconds = 0.6f;

  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  // What the profile holds of the things a sound answers.
  struct Profile {
    int cash = 0, health = 0, power = 0, attacks = 0, shields = 0, owned = 0, level = 0, selected = 0;
  };
  Profile Read();
  void Play(pf::AudioSource* source, const std::shared_ptr<pf::AudioClip>& clip);
  void HookButtons();
  void ShowSelectedPortrait(int selected);
  void FadeArenaSounds(bool menus);

  // The keys read every frame, made once.
  std::vector<std::string> ownershipKeys_;
  std::string healthKey_, powerKey_;
  Profile last_;
  bool haveLast_ = false;
  // What last_ was read from: while both stand, reading again gives last_.
  uint64_t lastRevision_ = 0;
  const void* lastManager_ = nullptr;
  std::string lastTick_;
  std::vector<pf::Ref<pf::Button>> hooked_;
  int framesToRescan_ = 0;
  // The arena's sources (kept across loads by the sound controller) and the level each plays at.
  struct ArenaSound {
    pf::Ref<pf::AudioSource> source;
    float volume = 1;
  };
  std::vector<ArenaSound> arena_;
  // The screen, not a panel, picks the music: the menus until the start panel's tap begins the
  // match (the roster hides that panel too, and is still the menus).
  bool matchBegun_ = false;
};
