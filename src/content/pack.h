// The content pack: every number a designer tunes and every character of the roster, read
// from one JSON document (data/default-pack.json is built in) and kept by the running world.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pf {
class World;
}

namespace content {

// A value that grows along a ladder: per * step + base (step a level or a stage).
struct Line {
  int per = 0;
  int base = 0;
  int At(int step) const { return per * step + base; }
  bool operator==(const Line&) const = default;
};

// A colour of a character, red, green and blue from 0 to 1 (always opaque).
struct Rgb {
  float r = 0, g = 0, b = 0;
};

// How a character's body is built: its proportions against the common skeleton, what it
// wears on its head, its eyes, and the parts only some bodies have (see data/pack.schema.json).
struct Look {
  float height = 1, bulk = 1, arm = 1, head = 1, leg = 1, glove = 1;
  bool bareTorso = false, longSleeves = false, longPants = false;
  std::string gear, eyes;
  std::vector<std::string> features;
  bool Has(std::string_view feature) const;
};

// The colours of a character's body, its portrait backdrop and outfit tint, and its Magic Punch.
struct Colours {
  Rgb skin, face, top, sleeve, bottom, gloves, shoes, accent, hair, neck, belt, tint, projectile;
};

// One character of the roster; its place in the pack's list is its number in the game (the
// stored selection, the stage's opponent, the bodies on a fighter).
struct FighterDef {
  std::string name;  // the body's object name, its display name and its purchase key
  int price = 0;
  Look look;
  Colours colours;
  // The attack clips the character throws for a weak and for a well-timed tap, three of each,
  // named from the fighters' clips (scenes::AttackClipNames()).
  std::vector<std::string> lightClips, heavyClips;
  // The character's own growth of dial and health by level; a row without "stats" grows as the
  // pack's player does.
  Line power, health;
  bool ownStats = false;
  // The name, look and colours as one text: two rows with the same one have the same body.
  std::string bodyKey;
};

// Every value is read from the pack; the built-in one is data/default-pack.json.
struct Pack {
  Line upgradePrice;  // the price of health or power level n
  int consumablePrice = 0;  // a Magic Punch or a shield
  Line winReward, lossReward;  // by stage
  int winExperience = 0, lossExperience = 0;
  Line playerPower, playerHealth;  // by level
  // The opponent: its draws around the stage, its dial's growth and its health.
  int healthBelow = 0, healthAbove = 0, powerBelow = 0, powerAbove = 0;
  Line opponentMeter;
  int opponentMeterLeast = 0, opponentMeterMost = 0;
  Line opponentHealth, versusHealth;
  int opponentLeastHealth = 0;
  // The player's timing meter: its swing speed grows with the stage up to `fastestMeter`.
  float meterSpeed = 0, meterSpeedPerStage = 0, fastestMeter = 0;
  int countdownSeconds = 0;
  // Added to both fighters' health at the start of a match, on top of their levels' or stage's.
  int extraHealth = 0;
  // A free game shows an interstitial on claiming a stage's end above `interstitialAfterStage`
  // that is a multiple of `interstitialEvery`; the rating prompt is forced every `ratingEvery`
  // stages (until the player says never).
  int interstitialAfterStage = 0, interstitialEvery = 1, ratingEvery = 1;
  // The versus search: its wait, how often a tip changes, the tips and the opponents' names.
  int searchWaitLeast = 0, searchWaitMost = 0;
  float tipEvery = 0;
  std::vector<std::string> tips;
  std::vector<std::string> opponentNames;  // an empty one makes the search invent a name
  std::vector<FighterDef> characters;
  // A character's growth by level, for a selection as the fighters wear it: one past the roster
  // wraps round, a negative one is the first character.
  const Line& PowerOf(int character) const;
  const Line& HealthOf(int character) const;
  // 16 hex digits: the 64-bit FNV-1a of the document's canonical dump (sorted keys, no spaces).
  std::string hash;

  // The names as the search screen takes them: one text cut at the commas.
  std::string OpponentNamesText() const;
};

// A problem found in a pack: where (a JSON pointer, "" for the whole document) and what.
struct Problem {
  std::string pointer;
  std::string message;
};

// Reads a pack already known to be well formed (see CheckPack): no problems, or the ones met.
std::shared_ptr<const Pack> ReadPack(std::string_view text, std::vector<Problem>& problems);
// The pack built into the game, read once.
const std::shared_ptr<const Pack>& BuiltInPack();
std::string_view BuiltInPackText();

// The pack of the running world: the one it was given, else the built-in one.
const Pack& PackOf(const pf::World& world);
// Gives the world its pack before its first scene loads (a trace notes a pack not built in).
void UsePack(pf::World& world, std::shared_ptr<const Pack> pack);

}  // namespace content
