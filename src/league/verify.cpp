// Verification by playing again: the replay's own seed, steps and taps, the built-in pack,
// a fresh profile in memory, and the match's events counted as they happen.
#include "league/verify.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

#include "content/pack.h"
#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "platform/events.h"
#include "platform/store.h"
#include "platform/world.h"
#include "runner/build.h"
#include "runner/profile.h"
#include "runner/replay.h"
#include "scenes/scenes.h"

namespace league {

namespace {

// One mutex for the whole process, made at the first call. Verify's event handlers reach the match
// through the static GameManager::Instance, which two worlds playing at once would share.
std::mutex& OneAtATime() {
  static std::mutex m;
  return m;
}

}  // namespace

// Refusals that need only the parsed replay come first, before the lock is taken or a world is
// built. An exit that sets no verdict leaves the default, Malformed. The outcome is to be read
// only under Played: a refused replay may have filled part of it.
Verification Verify(std::string_view replayText) {
  Verification v;
  runner::ParsedReplay replay = runner::ParseReplay(replayText, runner::kGameVersion);
  if (!replay.ok()) {
    v.error = "the replay cannot be read: " + replay.script.error;
    return v;
  }
  if (!replay.sameBuild) {
    v.verdict = Verdict::OtherGame;
    v.error = "the replay was recorded by build " + replay.build + "; this league plays build " + runner::kGameVersion;
    return v;
  }
  const std::string& pack = content::BuiltInPack()->hash;
  // A replay that names no pack passes here and is played with the built-in one.
  if (!replay.pack.empty() && replay.pack != pack) {
    v.verdict = Verdict::OtherGame;
    v.error = "the replay was recorded under pack " + replay.pack + "; this league plays pack " + pack;
    return v;
  }
  if (replay.frames > kMaxMatchFrames) {
    v.error = "the replay is longer than the league plays (" + std::to_string(kMaxMatchFrames) + " frames)";
    return v;
  }
  if (replay.dev) {
    v.error = "the replay was played with the developer aids";
    return v;
  }

  // Held until return. Declared before the world, so the world is destroyed before the next caller
  // may enter.
  std::lock_guard<std::mutex> hold(OneAtATime());
  pf::World world(replay.seed);
  scenes::Register(world, {false});
  if (replay.scene >= world.SceneCount()) {
    v.error = "the replay starts in scene " + std::to_string(replay.scene) + ", which this build does not have";
    return v;
  }
  std::string error;
  if (!runner::OpenProfile(world, ":memory:", error)) {
    v.error = error;
    return v;
  }

  bool inVersus = false, ended = false;
  Outcome& o = v.outcome;
  pf::Subscription started = world.events().Subscribe<game::MatchStarted>([&](const game::MatchStarted& e) {
    if (!ended) inVersus = e.versus;
  });
  // Counts only the player's unblocked blows in a running versus match. With 12 health left, a
  // blow of 30 adds 12 to the damage. Closeness is the blow's share of the meter's full damage: 15
  // of 20 gives 0.75, and anything above 20 is held at 1.
  pf::Subscription hits = world.events().Subscribe<game::HitLanded>([&](const game::HitLanded& h) {
    if (!inVersus || ended || h.attacker != game::Side::Player || h.blocked) return;
    Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
    Korvane::Character* enemy = gm ? gm->enemy.Get() : nullptr;
    // Told before the blow is taken: a fatal one takes only what health was left.
    if (enemy) o.damageDealt += std::min(static_cast<double>(h.damage), static_cast<double>(enemy->currentHealth));
    Korvane::Character* me = gm ? gm->player.Get() : nullptr;
    Korvane::PlayerMeter* meter = gm ? gm->playerMeter.Get() : nullptr;
    // The special attack is no tap of the meter.
    if (me && meter && h.attackId != me->currentPowerID && meter->meterDamage > 0)
      o.closeness.push_back(std::clamp(static_cast<double>(h.damage) / meter->meterDamage, 0.0, 1.0));
  });
  pf::Subscription end = world.events().Subscribe<game::MatchEnded>([&](const game::MatchEnded& e) {
    if (!inVersus || ended) return;
    // Set first, so that later events of this same frame change nothing.
    ended = true;
    o.won = e.won;
    // The state as the match ends: what follows (the end panel, the way home) is no part of it,
    // and is not played.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", runner::Fingerprint(world));
    o.endHash = hex;
    o.frames = world.time().frameCount;
    Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
    Korvane::Character* me = gm ? gm->player.Get() : nullptr;
    // Without a player the result, fingerprint and frame are already kept; health, character and
    // levels stay 0.
    if (!me) return;
    o.healthLeft = me->currentHealth;
    pf::Store& s = world.store();
    o.character = s.GetInt("SelectedPlayer", 0);
    o.healthLevel = s.GetInt(me->myName + "HealthLevel", 0);
    o.powerLevel = s.GetInt(me->myName + "PowerLevel", 0);
  });

  runner::ReplayPlayer player;
  // The replay is moved from here on, so the scene below is read back from the player.
  player.Play(std::move(replay));
  player.InstallServices(world);
  player.RunSetup(world);
  // VersusRecorder sets the same before it records, so both runs draw poses alike.
  world.render().posesDrawn = true;
  world.LoadSceneNow(player.replay().scene);
  world.SetInputPhase([&](pf::World& w) { player.InputStep(w); });
  int64_t frame = 1;
  // Up to the frame the match ends in.
  for (; player.HasFrame(frame) && !ended; ++frame) world.Frame(player.StepOf(frame));
  // Checked before the end of the match: a replay that parted is refused even if a match ended in
  // it.
  if (player.parted() > 0) {
    v.verdict = Verdict::NoMatch;
    v.error = "the replay parts from the recorded game at frame " + std::to_string(player.parted());
    return v;
  }
  if (!ended) {
    v.verdict = Verdict::NoMatch;
    v.error = "no versus match ends in the replay";
    return v;
  }
  v.verdict = Verdict::Played;
  return v;
}

}  // namespace league
