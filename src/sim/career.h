// The simulated player: a timing model, a set of named policies, and a career
// of matches played through the real scenes' buttons, one match per record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/pack.h"

namespace sim {

// How well a player times the tap: a reaction offset (late when positive) plus
// a normal error of the given spread, both in milliseconds.
struct Archetype {
  std::string name;
  double spreadMs = 120;
  double offsetMs = 30;
};

// The four players a designer reasons about; --spread and --offset change them.
const std::vector<Archetype>& DefaultArchetypes();
// The archetype of that name, or false.
bool FindArchetype(const std::string& name, Archetype& out);

// What the player spends cash on between matches. `upgrades`, the default, is what a player
// keeps doing: the cheaper of the two lasting upgrades, health and power. `cheapest` takes any
// offer by price, so from level 5 on (300) it buys 250 Magic Punches only and stalls.
enum class Buy { Cheapest, Power, Health, Character, Nothing, Upgrades };
// When a stocked Magic Punch is thrown: never, on the first turn of a match, or
// when it would finish the opponent.
enum class Magic { Never, First, Finisher };
// When a stocked shield is raised: never, on every blow, or only against a blow
// the player's health would not survive.
enum class Shield { Never, Always, Lethal };

struct Policy {
  Buy buy = Buy::Upgrades;
  double videoChance = 0.5;   // watches a rewarded video for what it cannot afford
  Magic magic = Magic::Finisher;
  Shield shield = Shield::Lethal;
  double versusShare = 0.2;   // share of matches played in versus once it is unlocked
  bool adFree = false;        // plays the ad-free edition: no interstitial on claiming
  int firstPick = 0;          // the character chosen on the first run
};

// Names of the policy values as the command line spells them.
const char* Name(Buy b);
const char* Name(Magic m);
const char* Name(Shield s);
bool Parse(const std::string& text, Buy& out);
bool Parse(const std::string& text, Magic& out);
bool Parse(const std::string& text, Shield& out);

struct CareerConfig {
  Archetype archetype;
  Policy policy;
  int matches = 50;          // stop after this many matches
  int untilStage = 0;        // or once this stage is reached (0: no limit)
  double untilMinutes = 0;   // or after this many minutes of play (0: no limit)
  uint64_t seed = 1;
  // The fresh profile begins at this stage, as a returning player's would (1: a new player).
  int startStage = 1;
  double videoSeconds = 30;         // a rewarded video's share of the minutes of play
  double interstitialSeconds = 5;   // an interstitial's
  std::shared_ptr<const content::Pack> pack;  // --pack, checked; null: the built-in one
};

struct MatchRecord {
  int player = 0;
  std::string archetype;
  int match = 0;             // 1, 2, ... within the career
  int stage = 0;             // the stage played
  std::string scene;         // "Main" or "Multiplayer"
  bool won = false;
  int damageDealt = 0, damageTaken = 0;
  int punches = 0, magicPunches = 0, shields = 0;
  double matchSeconds = 0;   // from the start of the fight to the end panel, game seconds
  int cashBefore = 0, cashAfter = 0;
  std::vector<std::string> bought;  // "health:cash", "power:video", "character2:cash", ...
  int videos = 0, interstitials = 0;
  int level = 0;             // the experience level after the match
  double minutes = 0;        // minutes of play of the career so far, videos included
  bool stuck = false;        // the match did not end in time (a fault of the game or of the model)
};

// The per-player random source: depends on the sweep's seed and the player only,
// so a career plays the same in any process and in any order.
uint64_t PlayerSeed(uint64_t seed, int player);

using MatchSink = std::function<void(const MatchRecord&, const std::vector<nlohmann::ordered_json>& trace)>;

// Plays one career on a fresh profile in a world of its own. `withTrace` hands
// each match's trace events to the sink (tests); otherwise it gets none.
// `prices`, when given, gets the characters' prices as the roster showed them.
std::vector<MatchRecord> RunCareer(const CareerConfig& config, int player, const MatchSink& sink = {},
                                   bool withTrace = false, std::vector<int>* prices = nullptr);

// The CSV header and one row; purchases are joined with ';'.
std::string CsvHeader();
std::string CsvRow(const MatchRecord& r);

}  // namespace sim
