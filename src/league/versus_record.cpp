// The versus match as the league plays it again: at the versus scene's load the game's random
// source is seeded afresh, its clock and physics start from nought and the profile's values the
// match reads become the replay's opening lines; what the front-end records is copied on, and
// the match's end gives the claim the league checks (who won, the damage dealt, the health
// left and the fingerprint of the end frame), reckoned as the league reckons it.
#include "league/versus_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/pack.h"
#include "fighters/character.h"
#include "game_events.h"
#include "league/client.h"
#include "match/game_manager.h"
#include "match/player_meter.h"
#include "platform/catalog.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "presentation/sound_controller.h"
#include "runner/replay.h"

namespace league {

namespace {

using runner::ScriptCommand;

enum class T { Int, Float, String };

// The profile's values a versus match reads up to its end (the fighters' own are added per
// character): the replay sets each one the profile holds. The player's fighter is named
// "Player" in a match: its levels are kept under that name.
const struct {
  const char* key;
  T type;
} kMatchKeys[] = {
    {"PlayerHealthLevel", T::Int}, {"PlayerPowerLevel", T::Int},
    {"SelectedPlayer", T::Int},   {"GameLevel", T::Int},          {"GameSound", T::Int},
    {"IsNameEntered", T::Int},    {"IsFirstCharacterSelected", T::Int}, {"GameCash", T::Int},
    {"FirstShow", T::Int},        {"CurrentLvl", T::Int},         {"SpecialAttacksCount", T::Int},
    {"ShieldsCount", T::Int},     {"Vibration", T::Int},          {"ReducedMotion", T::Int},
    {"ShieldCoachLearnt", T::Int}, {"DialCoachGood", T::Int},     {"DialCoachLosses", T::Int},
    {"LeftExp", T::Float},        {"IsFirstTimeExp", T::Float},   {"CurrentExp", T::Float},
    {"UserName", T::String},      {"OpponentName", T::String},    {"AIName", T::String},
    {kGhostKey, T::String},       {"Language", T::String},
};

ScriptCommand StoreLine(pf::Store& store, const std::string& key, T type) {
  ScriptCommand c;
  c.kind = ScriptCommand::Kind::StoreSet;
  c.target = key;
  switch (type) {
    case T::Int:
      c.handler = "int";
      c.args.emplace_back(store.GetInt(key));
      break;
    case T::Float:
      c.handler = "float";
      c.args.emplace_back(store.GetFloat(key));
      break;
    case T::String:
      c.handler = "string";
      c.args.emplace_back(store.GetString(key));
      break;
  }
  return c;
}

}  // namespace

VersusRecorder::VersusRecorder(pf::World& world, std::function<void(nlohmann::json)> ended)
    : world_(world), ended_(std::move(ended)) {
  pf::Events& ev = world.events();
  heard_.push_back(ev.Subscribe<pf::SceneLeaving>([this](const pf::SceneLeaving&) { Leaving(); }));
  heard_.push_back(ev.Subscribe<game::MatchStarted>([this](const game::MatchStarted& e) {
    if (match_) inVersus_ = e.versus;
  }));
  heard_.push_back(ev.Subscribe<game::HitLanded>([this](const game::HitLanded& h) {
    if (!match_ || !inVersus_ || h.attacker != game::Side::Player || h.blocked) return;
    Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
    Korvane::Character* enemy = gm ? gm->enemy.Get() : nullptr;
    // Told before the blow is taken: a fatal one takes only what health was left.
    if (enemy) damageDealt_ += std::min(static_cast<double>(h.damage), static_cast<double>(enemy->currentHealth));
  }));
  heard_.push_back(ev.Subscribe<game::MatchEnded>([this](const game::MatchEnded& e) {
    if (!match_ || !inVersus_) return;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", runner::Fingerprint(world_));
    Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
    Korvane::Character* me = gm ? gm->player.Get() : nullptr;
    const double healthLeft = me ? static_cast<double>(me->currentHealth) : 0.0;
    const std::string replay = match_->Finished();
    Stop();
    nlohmann::json upload = {{"player", ""},
                             {"opponent", opponent_.empty() ? nlohmann::json(nullptr) : nlohmann::json(opponent_)},
                             {"replay", replay},
                             {"result", {{"won", e.won}, {"damageDealt", damageDealt_}, {"healthLeft", healthLeft}, {"endHash", hex}}}};
    if (ended_) ended_(std::move(upload));
  }));
}

VersusRecorder::~VersusRecorder() { Stop(); }

// A game with the developer aids plays otherwise than the league's play of it would: not kept.
void VersusRecorder::Arm() {
  const runner::ReplayRecorder* front = runner::RecorderOf(world_);
  armed_ = front && !front->dev();
}

// Leaving a scene: the versus match asked for is about to be built, or the match recorded
// was left before its end (nothing to upload).
void VersusRecorder::Leaving() {
  Stop();
  if (!armed_) return;
  armed_ = false;
  Start();
}

void VersusRecorder::Start() {
  runner::ReplayRecorder* front = runner::RecorderOf(world_);
  const std::optional<int> scene = world_.SceneIndex("Multiplayer");
  if (!front || !scene) return;
  pf::Store& store = world_.store();
  // A fresh game starts here too: a seed of its own (drawn from the game's random source), the
  // clock at nought, no physics owed, and the sound kept across scenes made anew by the scene.
  pf::Random& random = world_.random();
  const uint64_t seed = static_cast<uint64_t>(random.NextU32()) << 32 | random.NextU32();
  random.Seed(seed);
  world_.time().time = 0;
  world_.physics().ResetClock();
  world_.render().posesDrawn = true;
  if (SoundController* kept = SoundController::Instance.Get()) {
    world_.Destroy(kept->object());
    SoundController::Instance = nullptr;
  }

  match_ = std::make_shared<runner::ReplayRecorder>();
  match_->Start(seed, *scene, false, false, content::PackOf(world_).hash);
  for (const auto& k : kMatchKeys)
    if (store.HasKey(k.key)) match_->Setup(StoreLine(store, k.key, k.type));
  for (const content::FighterDef& f : content::PackOf(world_).characters)
    for (const char* suffix : {"HealthLevel", "PowerLevel", "Player"})
      if (store.HasKey(f.name + suffix)) match_->Setup(StoreLine(store, f.name + suffix, T::Int));
  if (world_.time().timeScale != 1) {
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::TimeScale;
    c.args.emplace_back(world_.time().timeScale);
    match_->Setup(c);
  }
  base_ = world_.time().frameCount;
  match_->CountFrom(base_);
  front->Forward(match_);
  const nlohmann::json ghost = nlohmann::json::parse(store.GetString(kGhostKey), nullptr, false);
  opponent_ = ghost.is_object() && ghost.contains("player") && ghost["player"].is_string() ? ghost["player"].get<std::string>() : "";
  inVersus_ = false;
  damageDealt_ = 0;
}

// The front-end's recorder lets the match go at its next call; it may be gone already (a
// window lets it go before its world).
void VersusRecorder::Stop() {
  if (match_) match_->Close();
  match_.reset();
}

RatingShown::RatingShown(pf::World& world)
    : world_(world),
      leaving_(world.events().Subscribe<pf::SceneLeaving>([this](const pf::SceneLeaving&) { shownFor_ = -1; })) {}

void RatingShown::Accepted(int number, const std::string& answer) {
  double change = 0;
  if (number != lastMatch_ || !RatingChangeOf(answer, change)) return;
  world_.store().SetFloat(kRatingChangeKey, static_cast<float>(change));
  if (lastMatch_ != shownFor_) return;
  const long rounded = std::lround(change);
  pf::Object* o = world_.FindByName(kRatingTextObject, true);
  if (pf::Text* t = o ? o->GetComponent<pf::Text>() : nullptr)
    // TRANSLATORS: the end panel of a league match; %s is how the rating moved, such as +12 or -8.
    t->SetText(pf::Tr("RATING %s", {(rounded >= 0 ? "+" : "") + std::to_string(rounded)}));
}

}  // namespace league
