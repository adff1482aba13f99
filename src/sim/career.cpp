// A simulated career: a fresh profile, then match after match played through
// the real main scene (and versus), taps timed by the archetype's error model.
// The player sees the game only as a person would: the screen as the trace
// reads it (texts, shown panels) and the profile; what happened (turns, swings,
// items used, ads, scene changes) it is told by the game's events. It presses
// the game's own buttons and never sets a rule of the game.
#include "sim/career.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "fighters/character.h"
#include "game_events.h"
#include "match/game_manager.h"
#include "platform/events.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "roster/skin_item.h"
#include "scenes/scenes.h"
#include "ui/ui_manager.h"

namespace sim {

const std::vector<Archetype>& DefaultArchetypes() {
  static const std::vector<Archetype> kArchetypes = {
      {"novice", 250, 60},
      {"casual", 120, 30},
      {"skilled", 60, 15},
      {"expert", 25, 5},
  };
  return kArchetypes;
}

// The match is exact, including case. When no archetype has the name, out keeps what it held.
bool FindArchetype(const std::string& name, Archetype& out) {
  for (const Archetype& a : DefaultArchetypes())
    if (a.name == name) {
      out = a;
      return true;
    }
  return false;
}

namespace {
template <class E, size_t N>
bool ParseEnum(const std::string& text, E& out, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (text == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  return false;
}
constexpr const char* kBuyNames[] = {"cheapest", "power", "health", "character", "nothing", "upgrades"};
constexpr const char* kMagicNames[] = {"never", "first", "finisher"};
constexpr const char* kShieldNames[] = {"never", "always", "lethal"};
}  // namespace

const char* Name(Buy b) { return kBuyNames[static_cast<int>(b)]; }
const char* Name(Magic m) { return kMagicNames[static_cast<int>(m)]; }
const char* Name(Shield s) { return kShieldNames[static_cast<int>(s)]; }
bool Parse(const std::string& text, Buy& out) { return ParseEnum(text, out, kBuyNames); }
bool Parse(const std::string& text, Magic& out) { return ParseEnum(text, out, kMagicNames); }
bool Parse(const std::string& text, Shield& out) { return ParseEnum(text, out, kShieldNames); }

// The 1 that is added keeps seed 0 with player 0 from starting at zero, which the shifts and
// multiplications below would leave at zero.
uint64_t PlayerSeed(uint64_t seed, int player) {
  // splitmix64 over the pair: neighbouring players get unrelated streams.
  uint64_t z = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(player) + 1;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

using Fields = nlohmann::ordered_json;
// The length of one simulated frame. The conversion of seconds to frames, the gap test in Sample
// and the due tests in Fight all rest on it.
constexpr double kStep = 1.0 / 60.0;
// A person needs this long to see something and press a button.
constexpr double kButtonReaction = 0.3;
// A fight that lasts longer than this has gone wrong.
constexpr double kMaxFightSeconds = 900;

// Uniform and normal draws written out, so a career plays the same with any standard library.
class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(seed) {}
  // Keeps the top 53 bits of a draw and divides by 2 to the power 53, which gives a value from 0
  // up to but not including 1.
  double Uniform() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0); }
  // The Box-Muller transform: two uniform draws become one normal value with mean 0 and deviation
  // 1. The floor under u1 keeps the logarithm finite when the draw is 0.
  double Normal() {
    double u1 = Uniform(), u2 = Uniform();
    if (u1 < 1e-300) u1 = 1e-300;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  std::mt19937_64 engine_;
};

// Reads the number at the start of the text and ignores what follows, so "3)" gives 3. Text that
// does not start with a number, such as an empty label, gives the fallback.
int ParseInt(const std::string& text, int fallback = 0) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() ? fallback : static_cast<int>(v);
}

enum class Item { Health, Power, Attack, Shield, Character };

class Career {
 public:
  // The dice and the world get different seeds, so the player's own draws do not shift the game's
  // random stream. The sink is kept by reference and must outlive the career.
  Career(const CareerConfig& config, int player, const MatchSink& sink, bool withTrace)
      : config_(config),
        player_(player),
        sink_(sink),
        withTrace_(withTrace),
        dice_(PlayerSeed(config.seed, player)),
        world_(PlayerSeed(config.seed ^ 0x5eedULL, player)) {}

  const std::vector<int>& Prices() const { return prices_; }

  std::vector<MatchRecord> Run() {
    // The class-wide values of the game outlive a world; a career starts from
    // them as a fresh process has them, whatever career ran before in this process.
    if (config_.pack) content::UsePack(world_, config_.pack);
    Korvane::GameManager::counter = content::PackOf(world_).countdownSeconds;
    Korvane::Character::isShieldPressed = false;
    const int watcher = world_.trace().AddWatcher([this](const Fields& e) { Observe(e); });
    Listen();
    scenes::Register(world_);
    if (config_.startStage > 1) world_.store().SetInt("GameLevel", config_.startStage);
    world_.LoadSceneNow(0);
    for (int m = 1; m <= config_.matches; ++m) {
      if (config_.untilStage > 0 && Stage() >= config_.untilStage) break;
      if (config_.untilMinutes > 0 && Minutes() >= config_.untilMinutes) break;
      MatchRecord r = PlayMatch(m);
      records_.push_back(r);
      if (sink_) sink_(r, events_);
      events_.clear();
      if (r.stuck) break;
    }
    world_.trace().RemoveWatcher(watcher);
    subscriptions_.clear();
    return records_;
  }

 private:
  // --- what the player is told happened ---
  void Listen() {
    pf::Events& ev = world_.events();
    subscriptions_.push_back(ev.Subscribe<game::AttackReady>([this](const game::AttackReady& e) {
      if (e.fighter == game::Side::Player)
        OpenPlayerTurn();
      else
        OpenOpponentTurn();
    }));
    subscriptions_.push_back(ev.Subscribe<game::SwingThrown>([this](const game::SwingThrown& e) {
      if (e.attacker == game::Side::Player && fighting_) ++punches_;
    }));
    subscriptions_.push_back(ev.Subscribe<game::ItemUsed>([this](const game::ItemUsed& e) {
      if (e.item == game::Item::SpecialAttack) ++magicPunches_;
      if (e.item == game::Item::Shield) ++shields_;
    }));
    subscriptions_.push_back(ev.Subscribe<pf::AdShown>([this](const pf::AdShown& e) {
      if (e.rewarded)
        ++videos_;
      else
        ++interstitials_;
    }));
    subscriptions_.push_back(ev.Subscribe<pf::SceneLeaving>([this](const pf::SceneLeaving&) { ++sceneLoads_; }));
  }

  // --- what the player has seen ---
  void Observe(const Fields& e) {
    if (withTrace_) events_.push_back(e);
    const std::string& kind = e["kind"].get_ref<const std::string&>();
    if (kind == "text") {
      const std::string& object = e["object"].get_ref<const std::string&>();
      const std::string& value = e["value"].get_ref<const std::string&>();
      if (object == "MeterDamage") {
        Sample(e["t"].get<double>(), ParseInt(value));
      } else if (object == "DamageText" && oppTurn_ && !value.empty()) {
        announcedAt_ = e["t"].get<double>();
        announced_ = ParseInt(value);
      }
      text_[object] = value;
    } else if (kind == "active") {
      const std::string& object = e["object"].get_ref<const std::string&>();
      active_[object] = e["value"].get<bool>();
    } else if (kind == "scene") {
      // A new scene: what was shown belongs to objects that are gone.
      text_.clear();
      active_.clear();
    }
  }

  bool Active(const std::string& name) const {
    auto it = active_.find(name);
    return it != active_.end() && it->second;
  }
  // Not the opposite of Active: for an object without any event in this scene both return false,
  // so an unseen lock does not pass for an open one.
  bool KnownInactive(const std::string& name) const {
    auto it = active_.find(name);
    return it != active_.end() && !it->second;
  }
  std::string Text(const std::string& name) const {
    auto it = text_.find(name);
    return it == text_.end() ? std::string() : it->second;
  }

  // --- the needle, as the player reads it from the number under it ---
  // The number peaks as the needle passes the middle. It is seen to peak when
  // it falls after a rise (rounding holds it level for a frame or two on the
  // way); the numbers on both sides of the top place the middle within the
  // frame, as the number falls off evenly either side.
  void Sample(double t, int value) {
    // More than one and a half frames, 25 ms, between two numbers means that the needle stood
    // still in between.
    if (!samples_.empty() && t - samples_.back().first > 1.5 * kStep) {
      samples_.clear();
      peakValid_ = false;  // the swing stopped: earlier peaks say nothing about the next
    }
    maxSeen_ = std::max(maxSeen_, value);
    if (!samples_.empty() && value < samples_.back().second) {
      size_t j = samples_.size() - 1, i = j;
      int top = samples_[j].second;
      while (i > 0 && samples_[i - 1].second == top) --i;
      // Here i is the first sample of the level top. Without a lower sample before it the rise was
      // not seen, so the fall proves no peak.
      if (i > 0 && samples_[i - 1].second < top) {
        int before = samples_[i - 1].second;
        // Example: 90, 100, 96 gives a slope of 10 and a shift of 6 / 20, so the peak lies 0.3 of
        // a frame after the 100. Both neighbours are below the top, so the slope cannot be zero.
        double slope = top - std::min(before, value);
        double mid = (samples_[i].first + samples_[j].first) / 2;
        double peak = mid + (value - before) / (2.0 * slope) * kStep;
        if (peakValid_) {
          // Two peaks in a row are half a swing apart. A distance outside 0.3 to 3 seconds is not
          // taken over, and the earlier estimate stays.
          double half = peak - lastPeak_;
          if (half > 0.3 && half < 3) halfPeriod_ = half;
        }
        lastPeak_ = peak;
        peakValid_ = true;
      }
    }
    samples_.emplace_back(t, value);
    // At 33 samples the oldest 16 go and 17 remain, enough to look back over a level top.
    if (samples_.size() > 32) samples_.erase(samples_.begin(), samples_.begin() + 16);
  }

  // Clears the decisions and the aim of the last turn. The measured swing is kept; Sample drops
  // the last peak itself when it sees a gap.
  void OpenPlayerTurn() {
    playerTurn_ = true;
    oppTurn_ = false;
    turnDecided_ = false;
    acted_ = false;
    aimAt_ = -1;
    turnOpenedAt_ = Clock();
  }
  // The old announcement has to go, or Fight would decide about the shield on the damage of an
  // earlier turn.
  void OpenOpponentTurn() {
    playerTurn_ = false;
    oppTurn_ = true;
    announcedAt_ = -1;
    shieldAt_ = -1;
    shieldDecided_ = false;
  }

  // --- stepping the world ---
  double Clock() const { return world_.time().unscaledTime; }
  // The world moves first, so Fight sees what this frame has shown, and its press falls before the
  // next frame.
  void Frame() {
    world_.Frame(kStep);
    if (fighting_) Fight();
  }
  void Wait(double seconds) {
    long frames = std::lround(seconds / kStep);
    for (long i = 0; i < frames; ++i) Frame();
  }
  template <class Done>
  bool WaitUntil(Done done, double maxSeconds) {
    // The condition is tested before each frame and once more at the end, so one that already
    // holds costs no frame and one met on the last frame still counts.
    long frames = std::lround(maxSeconds / kStep);
    for (long i = 0; i < frames && !done(); ++i) Frame();
    return done();
  }
  // False when there is no such object, when it has no button, or when the button's own Click
  // reports false.
  bool Click(const std::string& name) {
    pf::Object* o = world_.FindByName(name, true);
    auto* b = o ? o->GetComponent<pf::Button>() : nullptr;
    return b && b->Click();
  }

  int Stage() { return world_.store().GetInt("GameLevel", 1); }
  int Cash() { return world_.store().GetInt("GameCash", 100); }
  // Play time in unscaled seconds plus a fixed length for each ad. The ad totals grow at the end
  // of a match, so ads of the current one are missing until then.
  double Minutes() const {
    return (Clock() + careerVideos_ * config_.videoSeconds + careerInterstitials_ * config_.interstitialSeconds) / 60;
  }
  // Example: an offset of 250 ms gives 0.3 + 0.25 = 0.55 seconds from seeing to pressing.
  double Reaction() const { return kButtonReaction + config_.archetype.offsetMs / 1000; }

  // --- the turns ---
  void Fight() {
    double now = Clock();
    if (playerTurn_ && !acted_) {
      if (!turnDecided_) {
        turnDecided_ = true;
        bool useMagic = false;
        if (Active("InGameAttack")) {
          if (config_.policy.magic == Magic::First) useMagic = firstTurn_;
          if (config_.policy.magic == Magic::Finisher)
            useMagic = maxSeen_ > 0 && ParseInt(Text("aHealth"), 1 << 30) <= 2 * maxSeen_;
        }
        firstTurn_ = false;
        if (useMagic) magicAt_ = turnOpenedAt_ + Reaction();
      }
      if (magicAt_ >= 0) {
        if (now + kStep > magicAt_) {
          magicAt_ = -1;
          acted_ = true;
          Click("InGameAttack");
        }
        return;
      }
      // Aim for the next time the needle passes the middle, far enough ahead to see it coming.
      if (aimAt_ < 0 && peakValid_ && halfPeriod_ > 0) {
        double target = lastPeak_ + halfPeriod_;
        while (target < now + 0.15) target += halfPeriod_;
        aimAt_ = target + (config_.archetype.offsetMs + config_.archetype.spreadMs * dice_.Normal()) / 1000;
      }
      // The number on screen until the next frame is the one the tap deals.
      if (aimAt_ >= 0 && now + kStep > aimAt_) {
        acted_ = true;
        Click("TapArea");
      }
    } else if (oppTurn_ && !shieldDecided_ && announcedAt_ >= 0) {
      shieldDecided_ = true;
      bool raise = false;
      if (Active("InGameShield")) {
        if (config_.policy.shield == Shield::Always) raise = true;
        if (config_.policy.shield == Shield::Lethal) raise = announced_ >= ParseInt(Text("pHealth"), 0);
      }
      if (raise) shieldAt_ = announcedAt_ + Reaction();
    }
    if (oppTurn_ && shieldAt_ >= 0 && now + kStep > shieldAt_) {
      shieldAt_ = -1;
      Click("InGameShield");
    }
  }

  // --- between matches ---
  void FirstRun() {
    // Runs before every match but acts on visible panels alone. The wait after the name lets a
    // character panel that opens in answer be handled in the same call.
    if (Active("NamePanel")) {
      Click("NameConfirm");
      Wait(0.5);
    }
    if (Active("CharacterSelectionPanel")) {
      Click("Character" + std::to_string(config_.policy.firstPick));
      owned_.push_back(config_.policy.firstPick);
      Wait(0.5);
    }
  }

  // A new player looks through the fighters once and remembers their prices.
  void BrowseRoster() {
    // Set before the first click, so the roster is tried once per career. If it does not open,
    // prices_ stays empty and NextCharacter finds nothing to buy.
    browsed_ = true;
    if (!Click("CharactersButton")) return;
    Wait(0.5);
    std::vector<pf::Button*> items = RosterButtons();
    for (size_t i = 0; i < items.size(); ++i) {
      items[i]->Click();
      Wait(0.4);
      prices_.push_back(ParseInt(Text("buyPrice"), -1));
    }
    Click("RosterClose");
    Wait(1.0);
    // A price of 0 marks a character as owned from the start. It may repeat the first pick, which
    // does no harm because owned_ is only searched.
    for (size_t i = 0; i < prices_.size(); ++i)
      if (prices_[i] == 0) owned_.push_back(static_cast<int>(i));
  }
  // A position in this list is the character's number in prices_, owned_ and Shop, so the order
  // must be the same on each call.
  std::vector<pf::Button*> RosterButtons() {
    std::vector<pf::Button*> out;
    for (auto* item : world_.FindObjectsOfType<Korvane::SkinItem>(false))
      if (auto* b = item->object().GetComponent<pf::Button>()) out.push_back(b);
    return out;
  }
  // The first roster position not yet owned, or -1 when none is left or the roster was not
  // browsed.
  int NextCharacter() const {
    for (size_t i = 0; i < prices_.size(); ++i)
      if (std::find(owned_.begin(), owned_.end(), static_cast<int>(i)) == owned_.end()) return static_cast<int>(i);
    return -1;
  }

  // What the policy wants next and its price as the panel shows it; false for nothing.
  bool Want(Item& item, int& price, int& character) {
    int health = ParseInt(Text("healthPrice"), -1), power = ParseInt(Text("powerPrice"), -1);
    int attack = ParseInt(Text("specialAttackPrice"), -1), shield = ParseInt(Text("shieldPrice"), -1);
    switch (config_.policy.buy) {
      case Buy::Nothing:
        return false;
      case Buy::Health:
        item = Item::Health, price = health;
        return price > 0;
      case Buy::Power:
        item = Item::Power, price = power;
        return price > 0;
      case Buy::Character:
        character = NextCharacter();
        if (character < 0) return false;
        item = Item::Character, price = prices_[static_cast<size_t>(character)];
        return price > 0;
      case Buy::Upgrades:
        item = power > 0 && (health <= 0 || power < health) ? Item::Power : Item::Health;
        price = item == Item::Power ? power : health;
        return price > 0;
      case Buy::Cheapest: {
        const std::pair<Item, int> offers[] = {
            {Item::Health, health}, {Item::Power, power}, {Item::Attack, attack}, {Item::Shield, shield}};
        bool found = false;
        for (const auto& o : offers)
          if (o.second > 0 && (!found || o.second < price)) item = o.first, price = o.second, found = true;
        return found;
      }
    }
    return false;
  }

  // What the panel says the player holds of an item ("HEALTH(3)", "Shields(1)"),
  // read before and after a tap to see that it was granted.
  int Holding(Item item, int character) {
    // A character counts as held while it is the selected one, so a purchase shows as a change
    // from 0 to 1.
    if (item == Item::Character) return world_.store().GetInt("SelectedPlayer", 0) == character ? 1 : 0;
    const char* title = item == Item::Health  ? "healthTitle"
                        : item == Item::Power ? "powerTitle"
                        : item == Item::Attack ? "specialAttackTitle"
                                               : "shieldTitle";
    std::string t = Text(title);
    size_t open = t.find('(');
    return open == std::string::npos ? -1 : ParseInt(t.substr(open + 1), -1);
  }
  static std::string ItemName(Item item, int character) {
    switch (item) {
      case Item::Health: return "health";
      case Item::Power: return "power";
      case Item::Attack: return "attack";
      case Item::Shield: return "shield";
      case Item::Character: return "character" + std::to_string(character);
    }
    return "";
  }

  void Shop(MatchRecord& r) {
    bool videoWatched = false;
    for (int action = 0; action < 12; ++action) {
      Item item = Item::Health;
      int price = 0, character = -1;
      if (!Want(item, price, character)) return;
      int cash = ParseInt(Text("cash"), Cash());
      bool byVideo = cash < price;
      if (byVideo && (item == Item::Character || videoWatched || dice_.Uniform() >= config_.policy.videoChance)) return;
      int before = Holding(item, character);
      if (item == Item::Character) {
        Click("CharactersButton");
        Wait(0.5);
        std::vector<pf::Button*> items = RosterButtons();
        if (static_cast<size_t>(character) >= items.size()) return;
        items[static_cast<size_t>(character)]->Click();
        Wait(0.5);
        Click("Buy");
        Click("ConfirmYes");  // a big purchase asks once
        Wait(0.3);
        bool got = Holding(item, character) > before;
        Click("RosterClose");
        Wait(1.0);
        if (!got) return;
        owned_.push_back(character);
      } else {
        const char* button = item == Item::Health  ? "healthButton"
                             : item == Item::Power ? "powerButton"
                             : item == Item::Attack ? "specialAttackButton"
                                                    : "shieldButton";
        Click(button);
        Click("ConfirmYes");  // a big purchase asks once
        // A video answers on a later frame; the player waits for the panel to settle.
        Wait(byVideo ? 0.5 : 0.3);
        if (Holding(item, character) <= before) return;
        if (byVideo) videoWatched = true;
      }
      r.bought.push_back(ItemName(item, character) + (byVideo ? ":video" : ":cash"));
    }
  }

  MatchRecord PlayMatch(int number) {
    MatchRecord r;
    r.player = player_;
    r.archetype = config_.archetype.name;
    r.match = number;
    videos_ = interstitials_ = punches_ = magicPunches_ = shields_ = 0;
    Wait(0.5);
    FirstRun();
    r.stage = Stage();
    r.cashBefore = Cash();
    if (!browsed_) BrowseRoster();
    Shop(r);
    SetAdEdition();

    // Versus is open once its lock has been seen to go.
    bool versus = KnownInactive("MultiplayerLock") && dice_.Uniform() < config_.policy.versusShare;
    if (versus) {
      int loads = sceneLoads_;
      Click("MultiplayerButton");
      versus = WaitUntil([&] { return sceneLoads_ > loads; }, 60) && world_.ActiveSceneName() == "Multiplayer";
      if (versus) SetAdEdition();
    }
    if (!versus) Click("main");
    r.scene = versus ? "Multiplayer" : "Main";

    fighting_ = true;
    firstTurn_ = true;
    playerTurn_ = oppTurn_ = false;
    halfPeriod_ = -1;
    peakValid_ = false;
    samples_.clear();
    maxSeen_ = 0;
    double start = Clock();
    int healthA0 = -1, healthP0 = -1;
    bool ended = WaitUntil(
        [&] {
          if (healthA0 < 0 && !Text("aHealth").empty()) healthA0 = ParseInt(Text("aHealth"));
          if (healthP0 < 0 && !Text("pHealth").empty()) healthP0 = ParseInt(Text("pHealth"));
          return Active("gameEnd");
        },
        kMaxFightSeconds);
    fighting_ = false;
    r.matchSeconds = Clock() - start;
    r.damageDealt = std::max(0, healthA0 - ParseInt(Text("aHealth")));
    r.damageTaken = std::max(0, healthP0 - ParseInt(Text("pHealth")));
    r.punches = punches_;
    r.magicPunches = magicPunches_;
    r.shields = shields_;
    if (!ended) {
      r.stuck = true;
    } else {
      Wait(1.0);  // reads the panel
      r.won = Text("eTitle") == "YOU WIN !";
      int loads = sceneLoads_;
      Click("eButton");
      if (!WaitUntil([&] { return sceneLoads_ > loads; }, 10)) r.stuck = true;
    }
    r.cashAfter = Cash();
    r.videos = videos_;
    r.interstitials = interstitials_;
    careerVideos_ += videos_;
    careerInterstitials_ += interstitials_;
    r.level = world_.store().GetInt("CurrentLvl", 1);
    r.minutes = Minutes();
    return r;
  }

  // The ad-free edition is a build of the scene content (the end panel's isFree).
  void SetAdEdition() {
    if (!config_.policy.adFree) return;
    if (auto* ui = world_.FindObjectOfType<Korvane::UIManager>(true)) ui->isFree = false;
  }

  CareerConfig config_;
  int player_;
  const MatchSink& sink_;
  bool withTrace_;
  Dice dice_;
  pf::World world_;
  std::vector<MatchRecord> records_;
  std::vector<Fields> events_;

  std::unordered_map<std::string, std::string> text_;
  std::unordered_map<std::string, bool> active_;
  std::vector<pf::Subscription> subscriptions_;
  int sceneLoads_ = 0;
  int videos_ = 0, interstitials_ = 0, punches_ = 0, magicPunches_ = 0, shields_ = 0;
  int careerVideos_ = 0, careerInterstitials_ = 0;

  bool fighting_ = false, firstTurn_ = true;
  bool playerTurn_ = false, oppTurn_ = false, turnDecided_ = false, acted_ = false;
  // In these time fields, and in the two below, -1 means that nothing is planned or seen.
  double turnOpenedAt_ = 0, aimAt_ = -1, magicAt_ = -1;
  double announcedAt_ = -1, shieldAt_ = -1;
  int announced_ = 0;
  bool shieldDecided_ = false;

  std::vector<std::pair<double, int>> samples_;
  double lastPeak_ = 0, halfPeriod_ = -1;
  bool peakValid_ = false;
  int maxSeen_ = 0;

  bool browsed_ = false;
  std::vector<int> prices_;
  std::vector<int> owned_;
};

}  // namespace

// The prices are those read while browsing the roster, in roster order; the list is empty if it
// was not browsed. They are copied out before the career is destroyed.
std::vector<MatchRecord> RunCareer(const CareerConfig& config, int player, const MatchSink& sink, bool withTrace,
                                   std::vector<int>* prices) {
  // The world holds the game's scene objects: on the heap, as the game's own front-ends keep it.
  auto career = std::make_unique<Career>(config, player, sink, withTrace);
  std::vector<MatchRecord> records = career->Run();
  if (prices) *prices = career->Prices();
  return records;
}

std::string CsvHeader() {
  return "player,archetype,match,stage,scene,won,damage_dealt,damage_taken,punches,magic_punches,shields,"
         "match_seconds,cash_before,cash_after,bought,videos,interstitials,level,minutes\n";
}

std::string CsvRow(const MatchRecord& r) {
  std::string bought;
  // Purchases are joined with semicolons, as in "health:cash;power:video", because the comma
  // separates the columns.
  for (const std::string& b : r.bought) bought += (bought.empty() ? "" : ";") + b;
  char numbers[512];
  // The values must stay in the column order of CsvHeader.
  std::snprintf(numbers, sizeof numbers, "%d,%s,%d,%d,%s,%d,%d,%d,%d,%d,%d,%.3f,%d,%d,%s,%d,%d,%d,%.3f\n",
                r.player, r.archetype.c_str(), r.match, r.stage, r.scene.c_str(), r.won ? 1 : 0, r.damageDealt,
                r.damageTaken, r.punches, r.magicPunches, r.shields, r.matchSeconds, r.cashBefore, r.cashAfter,
                bought.c_str(), r.videos, r.interstitials, r.level, r.minutes);
  return numbers;
}

}  // namespace sim
