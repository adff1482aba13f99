// Checking a content pack: the parser's line and column for bad JSON, the schema by valijson,
// then the pack's own rules.
#include "app/pack_check.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include "match/game_manager.h"
#include "scenes/art.h"
#include "scenes/fighter_content.h"

namespace content {
// extern is needed here: a const at namespace scope is otherwise private to its own source file,
// and the generated text would not link.
extern const char kPackSchemaText[];  // data/pack.schema.json, compiled in by the build
}

namespace app {

namespace {

using content::Problem;
using nlohmann::json;

// valijson names a place as "<root>", "[prices]", "[0]", ...; a pointer escapes ~ and /.
std::string Pointer(const std::vector<std::string>& context) {
  // ["<root>", "[prices]", "[0]"] becomes "/prices/0", and a key "a/b" becomes "/a~1b". The root
  // alone gives "", which stands for the whole document.
  std::string out;
  for (const std::string& step : context) {
    if (step == "<root>") continue;
    std::string token = step.size() >= 2 && step.front() == '[' && step.back() == ']' ? step.substr(1, step.size() - 2) : step;
    out += '/';
    // Each character is escaped once in a single pass, so the ~ that comes from replacing a slash
    // is not escaped again.
    for (char c : token) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
  }
  return out;
}

// The schema is parsed on the first call and kept for the life of the program, so the reference
// stays valid and later checks reuse it.
const valijson::Schema& PackSchema() {
  static const std::unique_ptr<valijson::Schema> schema = [] {
    auto s = std::make_unique<valijson::Schema>();
    json doc = json::parse(content::kPackSchemaText);
    valijson::SchemaParser parser;
    valijson::adapters::NlohmannJsonAdapter adapter(doc);
    parser.populateSchema(adapter, *s);
    return s;
  }();
  return *schema;
}

// A ladder that must climb, and whose top value (at `top` levels or stages) still fits the game's numbers.
void Climbs(const content::Line& line, int64_t top, const std::string& pointer, const char* per,
            std::vector<Problem>& problems) {
  if (line.per <= 0) problems.push_back({pointer + "/" + per, "must be above 0: each step climbs"});
  // Worked out in 64 bits, as the product may not fit an int: 50000000 a step over 100 steps is
  // 5000000000, above the limit of 2147483647. For a climbing line the top is the largest value,
  // so no step between needs a test.
  const int64_t most = int64_t{line.per} * top + line.base;
  if (most > std::numeric_limits<int>::max() || most < std::numeric_limits<int>::min())
    problems.push_back({pointer, "too large at step " + std::to_string(top)});
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// What the schema cannot say.
void CrossCheck(const content::Pack& p, std::vector<Problem>& problems) {
  // Widened to 64 bits to match Climbs, so the additions to the bounds below are done in 64 bits
  // too.
  const int64_t stages = Korvane::kStageBound, levels = Korvane::kLevelBound;
  Climbs(p.upgradePrice, levels + 1, "/prices/upgrade", "perLevel", problems);
  // Climbs looks only at the step and the top, so a line with a negative base could pass it; the
  // first value is therefore tested on its own. The win reward gets the same test, while a loss
  // may pay 0.
  if (p.upgradePrice.At(1) <= 0) problems.push_back({"/prices/upgrade", "the first level's price must be above 0"});
  if (p.consumablePrice <= 0) problems.push_back({"/prices/consumable", "must be above 0"});
  Climbs(p.winReward, stages, "/rewards/win", "perStage", problems);
  Climbs(p.lossReward, stages, "/rewards/loss", "perStage", problems);
  if (p.winReward.At(1) <= 0) problems.push_back({"/rewards/win", "a stage-1 win must pay"});
  if (p.lossReward.At(1) < 0) problems.push_back({"/rewards/loss", "a stage-1 loss must not cost"});
  Climbs(p.playerPower, levels, "/player/power", "perLevel", problems);
  Climbs(p.playerHealth, levels, "/player/health", "perLevel", problems);
  Climbs(p.opponentHealth, stages, "/opponent/health", "perStage", problems);
  Climbs(p.versusHealth, stages + 1000, "/opponent/versusHealth", "perLevel", problems);
  Climbs(p.opponentMeter, stages + 1000, "/opponent/meter", "perStage", problems);
  // Equal bounds pass and leave a single possible value; the search wait below follows the same
  // rule.
  if (p.opponentMeterLeast > p.opponentMeterMost)
    problems.push_back({"/opponent/meter/randomLeast", "above randomMost"});
  if (p.searchWaitLeast > p.searchWaitMost) problems.push_back({"/search/waitLeast", "above waitMost"});
  if (p.meterSpeed > p.fastestMeter) problems.push_back({"/meter/speed", "above fastest"});

  // insert reports false for a name already in the set, so the problem points at the later of two
  // equal names. Empty names are skipped and may repeat.
  std::set<std::string> seen;
  for (size_t i = 0; i < p.opponentNames.size(); ++i)
    if (!p.opponentNames[i].empty() && !seen.insert(p.opponentNames[i]).second)
      problems.push_back({"/search/names/" + std::to_string(i), "\"" + p.opponentNames[i] + "\" is named twice"});
  // Every character throws clips the fighters have; a new player owns the free ones.
  const std::vector<std::string>& clips = scenes::AttackClipNames();
  seen.clear();
  bool free = false;
  for (size_t i = 0; i < p.characters.size(); ++i) {
    const content::FighterDef& c = p.characters[i];
    const std::string row = "/characters/" + std::to_string(i);
    if (!seen.insert(c.name).second) problems.push_back({row + "/name", "\"" + c.name + "\" is named twice"});
    // The body is found by its name among the fighter's objects and bones.
    bool taken = c.name == "Player" || c.name == "AI";
    for (const art::BoneDef& bone : art::Bones()) taken = taken || c.name == bone.name;
    if (taken) problems.push_back({row + "/name", "\"" + c.name + "\" is a name the fighters' objects have"});
    // The pairs hold pointers, so the clip lists are not copied, and the family name doubles as a
    // step of the pointer, as in "/characters/2/clips/heavy/0".
    for (const auto& [family, names] : {std::pair{"light", &c.lightClips}, std::pair{"heavy", &c.heavyClips}})
      for (size_t k = 0; k < names->size(); ++k)
        if (std::find(clips.begin(), clips.end(), (*names)[k]) == clips.end())
          problems.push_back({row + "/clips/" + family + "/" + std::to_string(k),
                              "no clip \"" + (*names)[k] + "\" (the fighters have " + Listed(clips) + ")"});
    // The two ladders are checked only for a character that brings its own stats.
    if (c.ownStats) {
      Climbs(c.power, levels, row + "/stats/power", "perLevel", problems);
      Climbs(c.health, levels, row + "/stats/health", "perLevel", problems);
    }
    free = free || c.price == 0;
    // Each price is compared with its direct neighbour and must be strictly higher: 0, 100, 100
    // reports the third row.
    if (i > 0 && c.price <= p.characters[i - 1].price)
      problems.push_back({row + "/price", "must be above the one before: the roster grows dearer"});
  }
  if (!p.characters.empty() && !free) problems.push_back({"/characters", "none is free: a new player owns nothing"});
}

}  // namespace

// The stages run in order: JSON, schema, ReadPack, then CrossCheck. Each stops the check when it
// finds problems, so a later stage can count on what the earlier ones established. The pack is set
// only when no problem was found, so callers need only test it for null.
PackCheck CheckPack(std::string_view text) {
  PackCheck out;
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // The parser's words carry the line and column; its own error number is no help to a designer.
    std::string what = e.what();
    // The library's text opens with a bracketed tag holding the error's name and number; what
    // follows "] " is kept, or the whole text if there is no such mark.
    size_t words = what.find("] ");
    out.problems.push_back({"", words == std::string::npos ? what : what.substr(words + 2)});
    return out;
  }
  valijson::Validator validator;
  valijson::ValidationResults results;
  valijson::adapters::NlohmannJsonAdapter adapter(doc);
  if (!validator.validate(PackSchema(), adapter, &results)) {
    valijson::ValidationResults::Error error;
    while (results.popError(error)) {
      // The schema's own summary lines ("failed to match ...") repeat the ones beneath them.
      if (error.description.rfind("Failed to validate against schema associated with property", 0) == 0) continue;
      out.problems.push_back({Pointer(error.context), error.description});
    }
    // If the loop skipped every error, the list would be empty beside a null pack, and the caller
    // would fail without a word.
    if (out.problems.empty()) out.problems.push_back({"", "does not match the pack's schema"});
    return out;
  }
  std::vector<Problem> read;
  auto pack = content::ReadPack(text, read);
  if (!pack) {
    out.problems = std::move(read);
    return out;
  }
  // CrossCheck adds to the list and carries on, so one run shows all the rules it finds broken.
  CrossCheck(*pack, out.problems);
  if (out.problems.empty()) out.pack = std::move(pack);
  return out;
}

PackCheck CheckPackFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Streaming a buffer that yields no characters sets the fail bit, so an empty file is reported
  // as unreadable too and never reaches the JSON parser.
  if (!in || !(text << in.rdbuf())) {
    PackCheck out;
    out.problems.push_back({"", "cannot be read"});
    return out;
  }
  return CheckPack(text.str());
}

std::string DescribeProblems(const std::string& path, const std::vector<content::Problem>& problems) {
  std::string out;
  for (const content::Problem& p : problems)
    out += path + ": " + (p.pointer.empty() ? "" : p.pointer + ": ") + p.message + "\n";
  return out;
}

// Null is the only sign of failure a caller gets; the details have gone to stderr by then.
std::shared_ptr<const content::Pack> LoadPackOrSay(const std::string& path) {
  PackCheck checked = CheckPackFile(path);
  if (!checked.pack) std::cerr << DescribeProblems(path, checked.problems);
  return checked.pack;
}

}  // namespace app
