// Reading the content pack into the numbers the game plays by, and the pack each world keeps.
#include "content/pack.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/world.h"

namespace content {

// The text of data/default-pack.json, compiled in (pack_text.cpp is made by the build).
extern const char kDefaultPackText[];

namespace {

using nlohmann::json;

// Reads the values of one document, noting every one missing or of the wrong kind.
class Reader {
 public:
  // Both arguments are kept by reference, so the document and the problem list must outlive the
  // reader.
  Reader(const json& doc, std::vector<Problem>& problems) : doc_(doc), problems_(problems) {}

  // Returns null after noting the pointer as missing. The readers below then leave their target at
  // its default and go on, so one pass over a document gathers its problems instead of stopping at
  // the first.
  const json* At(const std::string& pointer) {
    json::json_pointer p(pointer);
    if (!doc_.contains(p)) {
      problems_.push_back({pointer, "missing"});
      return nullptr;
    }
    return &doc_.at(p);
  }
  void Int(const std::string& pointer, int& out) {
    if (const json* v = At(pointer)) {
      // The range is tested before get<int>, which would narrow 3000000000 without a word. A value
      // written 5.0 is parsed as floating point, so it is reported too.
      if (v->is_number_integer() && *v >= INT32_MIN && *v <= INT32_MAX)
        out = v->get<int>();
      else
        problems_.push_back({pointer, "not a whole number"});
    }
  }
  void Float(const std::string& pointer, float& out) {
    if (const json* v = At(pointer)) {
      // Whole numbers pass as well: a 1 in the document reads as 1.0f.
      if (v->is_number())
        out = static_cast<float>(v->get<double>());
      else
        problems_.push_back({pointer, "not a number"});
    }
  }
  void Text(const std::string& pointer, std::string& out) {
    if (const json* v = At(pointer)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        problems_.push_back({pointer, "not a text"});
    }
  }
  // `per` is the key of the growth, which differs between ladders: "/prices/upgrade" with
  // "perLevel" reads /prices/upgrade/perLevel and /prices/upgrade/base. A ladder missing
  // altogether therefore gives two problems.
  void Ladder(const std::string& pointer, const char* per, Line& out) {
    Int(pointer + "/" + per, out.per);
    Int(pointer + "/base", out.base);
  }
  void Bool(const std::string& pointer, bool& out) {
    if (const json* v = At(pointer)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        problems_.push_back({pointer, "not true or false"});
    }
  }
  void Colour(const std::string& pointer, Rgb& out) {
    const json* v = At(pointer);
    if (!v) return;
    // The shape is checked before the parts are read, so a list of two is noted once for the
    // colour rather than as a missing "/2".
    if (!v->is_array() || v->size() != 3) {
      problems_.push_back({pointer, "not three numbers"});
      return;
    }
    Float(pointer + "/0", out.r);
    Float(pointer + "/1", out.g);
    Float(pointer + "/2", out.b);
  }
  // An entry of the wrong kind is noted and stays an empty text in its place, so the others keep
  // their positions. A missing list leaves `out` empty.
  void Texts(const std::string& pointer, std::vector<std::string>& out) {
    out.resize(Count(pointer));
    for (size_t i = 0; i < out.size(); ++i) Text(pointer + "/" + std::to_string(i), out[i]);
  }
  // At notes a missing list and this notes a value of another kind. Both count as 0, so the
  // callers' loops over the rows do not run.
  size_t Count(const std::string& pointer) {
    const json* v = At(pointer);
    if (v && !v->is_array()) problems_.push_back({pointer, "not a list"});
    return v && v->is_array() ? v->size() : 0;
  }

 private:
  const json& doc_;
  std::vector<Problem>& problems_;
};

std::string Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  // The bytes are taken as unsigned so that those above 127 do not sign-extend into the high bits,
  // and the product wraps modulo 2^64. An empty text gives the starting value, cbf29ce484222325.
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  // Sixteen digits, padded with zeros, and the terminator.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// `row` is the character's own pointer, such as "/characters/2". The name, price and stats are
// read by ReadPack.
void ReadFighter(Reader& r, const std::string& row, FighterDef& f) {
  Look& l = f.look;
  const std::string build = row + "/look/build/";
  r.Float(build + "height", l.height);
  r.Float(build + "bulk", l.bulk);
  r.Float(build + "arm", l.arm);
  r.Float(build + "head", l.head);
  r.Float(build + "leg", l.leg);
  r.Float(build + "glove", l.glove);
  r.Bool(row + "/look/bareTorso", l.bareTorso);
  r.Bool(row + "/look/longSleeves", l.longSleeves);
  r.Bool(row + "/look/longPants", l.longPants);
  r.Text(row + "/look/gear", l.gear);
  r.Text(row + "/look/eyes", l.eyes);
  r.Texts(row + "/look/features", l.features);
  Colours& c = f.colours;
  // Each key is paired with the address of its member in `f`, so the loop below writes straight
  // into the fighter. A new colour needs its row here to be read.
  const std::pair<const char*, Rgb*> colours[] = {
      {"skin", &c.skin},     {"face", &c.face},     {"top", &c.top},         {"sleeve", &c.sleeve}, {"bottom", &c.bottom},
      {"gloves", &c.gloves}, {"shoes", &c.shoes},   {"accent", &c.accent},   {"hair", &c.hair},     {"neck", &c.neck},
      {"belt", &c.belt},     {"tint", &c.tint},     {"projectile", &c.projectile}};
  for (const auto& [key, out] : colours) r.Colour(row + "/colours/" + key, *out);
  r.Texts(row + "/clips/light", f.lightClips);
  r.Texts(row + "/clips/heavy", f.heavyClips);
}

}  // namespace

bool Look::Has(std::string_view feature) const {
  for (const std::string& f : features)
    if (f == feature) return true;
  return false;
}

std::string Pack::OpponentNamesText() const {
  std::string text;
  for (size_t i = 0; i < opponentNames.size(); ++i) text += (i ? "," : "") + opponentNames[i];
  return text;
}

// Returns null if `problems` holds anything at the end, entries from before the call included, so
// callers should pass an empty list.
std::shared_ptr<const Pack> ReadPack(std::string_view text, std::vector<Problem>& problems) {
  // The last argument turns exceptions off: a text that does not parse comes back as a discarded
  // value.
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) {
    problems.push_back({"", "not a JSON document"});
    return nullptr;
  }
  auto pack = std::make_shared<Pack>();
  Pack& p = *pack;
  Reader r(doc, problems);
  r.Ladder("/prices/upgrade", "perLevel", p.upgradePrice);
  r.Int("/prices/consumable", p.consumablePrice);
  r.Ladder("/rewards/win", "perStage", p.winReward);
  r.Ladder("/rewards/loss", "perStage", p.lossReward);
  r.Int("/experience/win", p.winExperience);
  r.Int("/experience/loss", p.lossExperience);
  r.Ladder("/player/power", "perLevel", p.playerPower);
  r.Ladder("/player/health", "perLevel", p.playerHealth);
  r.Int("/opponent/healthSpread/below", p.healthBelow);
  r.Int("/opponent/healthSpread/above", p.healthAbove);
  r.Int("/opponent/powerSpread/below", p.powerBelow);
  r.Int("/opponent/powerSpread/above", p.powerAbove);
  r.Ladder("/opponent/meter", "perStage", p.opponentMeter);
  r.Int("/opponent/meter/randomLeast", p.opponentMeterLeast);
  r.Int("/opponent/meter/randomMost", p.opponentMeterMost);
  r.Ladder("/opponent/health", "perStage", p.opponentHealth);
  r.Ladder("/opponent/versusHealth", "perLevel", p.versusHealth);
  r.Int("/opponent/leastHealth", p.opponentLeastHealth);
  r.Float("/meter/speed", p.meterSpeed);
  r.Float("/meter/speedPerStage", p.meterSpeedPerStage);
  r.Float("/meter/fastest", p.fastestMeter);
  r.Int("/countdown/seconds", p.countdownSeconds);
  r.Int("/match/extraHealth", p.extraHealth);
  r.Int("/ads/interstitialAfterStage", p.interstitialAfterStage);
  r.Int("/ads/interstitialEvery", p.interstitialEvery);
  r.Int("/rating/promptEvery", p.ratingEvery);
  r.Int("/search/waitLeast", p.searchWaitLeast);
  r.Int("/search/waitMost", p.searchWaitMost);
  r.Float("/search/tipEvery", p.tipEvery);
  p.tips.resize(r.Count("/search/tips"));
  for (size_t i = 0; i < p.tips.size(); ++i) r.Text("/search/tips/" + std::to_string(i), p.tips[i]);
  p.opponentNames.resize(r.Count("/search/names"));
  for (size_t i = 0; i < p.opponentNames.size(); ++i)
    r.Text("/search/names/" + std::to_string(i), p.opponentNames[i]);
  p.characters.resize(r.Count("/characters"));
  for (size_t i = 0; i < p.characters.size(); ++i) {
    const std::string row = "/characters/" + std::to_string(i);
    r.Text(row + "/name", p.characters[i].name);
    r.Int(row + "/price", p.characters[i].price);
    ReadFighter(r, row, p.characters[i]);
    // This operator[] would insert a missing key, but the loop runs only when Count found a list
    // with entries. The document must stay unchanged, as the reader refers to it and the hash is
    // taken from it below.
    const json& def = doc["characters"][i];
    // The player's ladders, read above, are the starting values; a row with "stats" overwrites
    // them.
    p.characters[i].power = p.playerPower;
    p.characters[i].health = p.playerHealth;
    // Tested directly and not through the reader, which would note the optional "stats" as
    // missing.
    if (def.is_object() && def.contains("stats")) {
      p.characters[i].ownStats = true;
      r.Ladder(row + "/stats/power", "perLevel", p.characters[i].power);
      r.Ladder(row + "/stats/health", "perLevel", p.characters[i].health);
    }
    // value() throws on anything but an object. The price, clips and stats are left out, so two
    // rows that differ only in those share a key; an absent part counts as null.
    if (def.is_object())
      p.characters[i].bodyKey = json{{"name", def.value("name", json())}, {"look", def.value("look", json())},
                                     {"colours", def.value("colours", json())}}.dump();
  }
  // Taken from the parsed document, not its text, so spacing and key order do not change it, while
  // keys the reader never asks for do.
  p.hash = Fnv1a64(doc.dump());
  if (!problems.empty()) return nullptr;
  return pack;
}

std::string_view BuiltInPackText() { return kDefaultPackText; }

const std::shared_ptr<const Pack>& BuiltInPack() {
  // Built on the first call and kept until the process ends. The problems are dropped here, and
  // PackOf and UsePack use the result without a null test, so the built-in text must read without
  // any.
  static const std::shared_ptr<const Pack> pack = [] {
    std::vector<Problem> problems;
    return ReadPack(BuiltInPackText(), problems);
  }();
  return pack;
}

const Pack& PackOf(const pf::World& world) {
  if (const Pack* p = world.WorldValue<Pack>()) return *p;
  return *BuiltInPack();
}

void UsePack(pf::World& world, std::shared_ptr<const Pack> pack) {
  // A trace of another pack says which: the same taps play another game. The built-in pack's
  // traces stay as they always were.
  if (pack && pack->hash != BuiltInPack()->hash && world.trace().wanted())
    world.trace().Emit("pack", {{"hash", pack->hash}});
  // Comes after the trace, since the move leaves `pack` null.
  world.SetWorldValue<Pack>(std::move(pack));
}

// With five characters, 7 gives number 2 and -3 gives number 0. Negatives are caught first because
// their remainder could be negative and become a huge index; the empty roster is caught because it
// would divide by zero.
static const FighterDef* Worn(const Pack& pack, int character) {
  if (pack.characters.empty()) return nullptr;
  const int n = static_cast<int>(pack.characters.size());
  return &pack.characters[static_cast<size_t>(character < 0 ? 0 : character % n)];
}

// An empty roster falls back to the player's ladder. The reference points into this pack and lasts
// no longer than it does.
const Line& Pack::PowerOf(int character) const {
  const FighterDef* f = Worn(*this, character);
  return f ? f->power : playerPower;
}

const Line& Pack::HealthOf(int character) const {
  const FighterDef* f = Worn(*this, character);
  return f ? f->health : playerHealth;
}

}  // namespace content
