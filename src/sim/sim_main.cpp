// dialbrawl --simulate: its options, their checks and the sweep they start.
#include "sim/sim_main.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/pack_check.h"
#include "app/seed_check.h"
#include "sim/report.h"
#include "sim/sweep.h"

namespace sim {

namespace {

// A share from 0 to 1, NaN never.
CLI::Validator Share() {
  // CLI11 takes an empty string from the check as acceptance and any other text as the error to
  // show.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot read, so `end` must reach the end of the
        // text: "0.5x" is refused because it stops at the x. NaN fails v >= 0.
        bool ok = !text.empty() && end == text.c_str() + text.size() && v >= 0 && v <= 1;
        return ok ? std::string() : "\"" + text + "\" is not a share from 0 to 1";
      },
      "P");
}

// The test of Share over a range symmetric about zero: with a `high` of 5000, "-200" passes and
// "5000.5" does not. The message prints `high` as a whole number, so a fractional limit would be
// cut there.
CLI::Validator Millis(double high) {
  return CLI::Validator(
      [high](std::string& text) -> std::string {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        bool ok = !text.empty() && end == text.c_str() + text.size() && v >= -high && v <= high;
        return ok ? std::string() : "\"" + text + "\" is not a number of milliseconds from -" +
                                        std::to_string(static_cast<int>(high)) + " to " +
                                        std::to_string(static_cast<int>(high));
      },
      "MS");
}

// A number from `low` to `high` written in decimals: the stock range check lets NaN through
// (it compares false with both ends), and a career "until NaN minutes" would never end by time.
CLI::Validator Decimal(double low, double high, const std::string& what) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        // strtod sets errno when a number is out of range but does not clear it on success, so an
        // ERANGE left by an earlier call would refuse a good number.
        errno = 0;
        const double v = std::strtod(text.c_str(), &end);
        // The character list shuts out "nan", "inf" and hexadecimal such as "0x10", all of which
        // strtod would read. "1e999" has only permitted characters and is stopped by ERANGE
        // instead.
        const bool ok = !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos &&
                        end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(v) && v >= low &&
                        v <= high;
        return ok ? std::string() : "\"" + text + "\" is not " + what;
      },
      "X");
}

// E selects the Parse overload. The parsed value is dropped: the option keeps its text, and Main
// parses it again once the command line is read. `names` is written by hand at the call and only
// shown to the user, so it has to be kept in step with what Parse accepts.
template <class E>
CLI::Validator Named(const std::string& what, const std::string& names) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        E e{};
        return Parse(text, e) ? std::string() : "\"" + text + "\" is not " + what + ": one of " + names;
      },
      names);
}

// One side of a comparison: a policy file ({"policy": {...}}) over the command line's policy, or a
// content pack, checked as --pack is.
bool ApplySide(const std::string& path, CareerConfig& career, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot read " + path;
    return false;
  }
  // With exceptions turned off, broken JSON gives a discarded value, which is not an object, so
  // the file falls through to the pack check below.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  // The "policy" key alone decides the kind of file. Other keys beside it are ignored, and a
  // document that has it never reaches the pack check.
  if (doc.is_object() && doc.contains("policy")) {
    const nlohmann::json& p = doc["policy"];
    if (!p.is_object()) {
      problem = path + ": \"policy\" is not an object";
      return false;
    }
    // The policy is changed in place, key by key, so a key that is absent keeps the command line's
    // value: {"policy": {"buy": "power"}} leaves magic and shield alone. When a later key is
    // refused the earlier ones are already applied, so the caller must drop `career` on false, as
    // Main does.
    Policy& policy = career.policy;
    for (auto it = p.begin(); it != p.end(); ++it) {
      const std::string& key = it.key();
      const nlohmann::json& v = it.value();
      bool ok = true;
      // The type test has to come first, since get<std::string>() throws on a value of another
      // type.
      if (key == "buy")
        ok = v.is_string() && Parse(v.get<std::string>(), policy.buy);
      else if (key == "magic")
        ok = v.is_string() && Parse(v.get<std::string>(), policy.magic);
      else if (key == "shield")
        ok = v.is_string() && Parse(v.get<std::string>(), policy.shield);
      else if (key == "video" || key == "versus") {
        // The option validators do not run on a file's values, so the range of --video and
        // --versus is enforced again here.
        ok = v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1;
        if (ok) (key == "video" ? policy.videoChance : policy.versusShare) = v.get<double>();
      } else if (key == "ad_free") {
        ok = v.is_boolean();
        if (ok) policy.adFree = v.get<bool>();
      } else {
        // An unknown key is an error, because ignoring a misspelt one would compare a policy that
        // was never applied.
        problem = path + ": /policy/" + key + " is not a policy's value (buy, magic, shield, video, versus, ad_free)";
        return false;
      }
      if (!ok) {
        problem = path + ": /policy/" + key + " has a value it cannot take (" + v.dump() + ")";
        return false;
      }
    }
    return true;
  }
  career.pack = app::LoadPackOrSay(path);
  if (!career.pack) {
    problem = path + " is neither a policy file nor a good content pack (see above)";
    return false;
  }
  return true;
}

}  // namespace

// Works in stages whose order matters: read the options, leave early for --merge, then settle the
// shard, archetypes, pack and policy, and only then copy the finished career into one or more
// sides. Each side is locked and swept in turn, and a single report follows them all.
int Main(int argc, char** argv) {
  CLI::App cli{"Simulated players: careers of matches played through the real scenes, written to DIR/matches.csv "
               "and DIR/summary.json, then DIR/report.html with its plots (scripts/balance-report, which needs "
               "python3-matplotlib). Status 0: all written; 1: the sweep failed; 2: a usage error; 3: the CSV and "
               "the summary are written but the report is not.",
               "dialbrawl --simulate"};
  bool simulate = false;
  cli.add_flag("--simulate", simulate, "Simulate players (this mode)");

  SweepConfig sweep;
  // An alias into `sweep`, so options bound to `career` fill the sweep's own configuration.
  CareerConfig& career = sweep.career;
  std::string archetypes = "casual";
  double spread = 0, offset = 0;
  // Held as text until the options are read, then parsed over career.policy. These defaults
  // therefore win over those in Policy, and a change of default has to be made here too.
  std::string buy = "upgrades", magic = "finisher", shield = "lethal";
  std::string shard;
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, and --jobs takes no less than 1.
  sweep.jobs = cores > 0 ? static_cast<int>(cores) : 1;
  bool quiet = false;

  cli.add_option("--players", sweep.players, "Players per archetype (default 20)")->check(CLI::Range(1, 1000000));
  cli.add_option("--matches", career.matches, "Matches per career at most (default 50)")->check(CLI::Range(1, 100000));
  cli.add_option("--until-stage", career.untilStage, "End a career once this stage is reached (default: no limit)")
      ->check(CLI::Range(1, 1000000));
  cli.add_option("--until-minutes", career.untilMinutes,
                 "End a career after this many minutes of play (default: no limit)")
      ->check(Decimal(0, 1e6, "a number of minutes from 0 to 1000000"));
  std::string packPath;
  cli.add_option("--pack", packPath, "Play by this content pack (JSON) instead of the built-in one; checked first");
  cli.add_option("--start-stage", career.startStage,
                 "The fresh profile begins at this stage, as a returning player's would (default 1)")
      ->check(CLI::Range(1, 1000000));
  // This pointer and spreadOption are kept to ask later whether the option was given, which its
  // value alone cannot tell.
  auto* archetypeOption =
      cli.add_option("--archetype", archetypes,
                     "novice, casual, skilled, expert, a list of them (novice,expert) or all (default casual)");
  auto* spreadOption =
      cli.add_option("--spread", spread, "Timing error spread in ms, replacing the archetypes' (novice 250, "
                                         "casual 120, skilled 60, expert 25)")
          ->check(Millis(5000));
  cli.add_option("--offset", offset, "Reaction offset in ms, late when positive (novice 60, casual 30, skilled 15, "
                                     "expert 5)")
      ->check(Millis(5000));
  cli.add_option("--buy", buy,
                 "What cash buys: upgrades (default: the cheaper of health and power), cheapest (any offer by "
                 "price: stalls on Magic Punches from level 5), power, health, character (saves for the next one), "
                 "nothing")
      ->check(Named<Buy>("a buying policy", "upgrades|cheapest|power|health|character|nothing"));
  bool buySweep = false;
  cli.add_flag("--buy-sweep", buySweep,
               "Also play the same careers under every other --buy policy (DIR/buy-NAME/) for the report's policy "
               "table");
  std::vector<std::string> compare;
  cli.add_option("--compare", compare,
                 "Play the same careers twice, under A and under B (each a content pack, or a policy file "
                 "{\"policy\": {\"buy\": ..., ...}}), into DIR/a and DIR/b, and write DIR/compare.html of the "
                 "differences with 95 % intervals")
      ->expected(2);
  std::vector<std::string> merge;
  cli.add_option("--merge", merge,
                 "Merge the folders of a sweep's shards (--shard K/N runs) into --out: matches.csv, summary.json "
                 "and the report; refused unless every shard is there and finished")
      ->expected(1, 100000);
  cli.add_option("--video", career.policy.videoChance,
                 "Chance of watching a rewarded video for what it cannot afford, 0 to 1 (default 0.5)")
      ->check(Share());
  cli.add_option("--magic", magic, "When a stocked Magic Punch is thrown: never, first (first turn), finisher "
                                   "(default: when it would finish the opponent)")
      ->check(Named<Magic>("a Magic Punch policy", "never|first|finisher"));
  cli.add_option("--shield", shield, "When a stocked shield is raised: never, always, lethal (default: against a "
                                     "blow it would not survive)")
      ->check(Named<Shield>("a shield policy", "never|always|lethal"));
  cli.add_option("--versus", career.policy.versusShare,
                 "Share of matches played in versus once unlocked, 0 to 1 (default 0.2)")
      ->check(Share());
  cli.add_flag("--ad-free", career.policy.adFree, "Play the ad-free edition: no interstitial on claiming");
  cli.add_option("--first-pick", career.policy.firstPick, "Character chosen on the first run (default 0)")
      ->check(CLI::Range(0, 7));
  cli.add_option("--video-seconds", career.videoSeconds, "A rewarded video's minutes-of-play share, seconds (30)")
      ->check(Decimal(0, 600, "a number of seconds from 0 to 600"));
  cli.add_option("--seed", career.seed, "Seed of the sweep (default 1); the same seed plays the same careers")
      ->check(app::Seed());
  cli.add_option("--jobs", sweep.jobs, "Worker processes (default: all cores)")->check(CLI::Range(1, 4096));
  cli.add_option("--shard", shard, "This machine's slice K/N of the players (default 1/1)");
  cli.add_option("--out", sweep.out, "Folder for matches.csv and summary.json (default sim-out)");
  cli.add_flag("--quiet", quiet, "No progress bar");
  bool noReport = false;
  cli.add_flag("--no-report", noReport,
               "Write no report.html (a --shard K/N run never writes one: the merged CSV gets it, with "
               "scripts/balance-report --csv)");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit prints the help or the error and gives 0 for --help. CLI11's various error codes are
    // folded into 2, the status the help text promises for a usage error.
    int rc = cli.exit(e);
    return rc == 0 ? 0 : 2;
  }
  auto usage = [&](const std::string& message) {
    std::cerr << "dialbrawl --simulate: " << message << "\nRun with --help for more information.\n";
    return 2;
  };
  std::string command = "dialbrawl";
  // Starts at 1 because the name is already written, whatever argv[0] holds. The script receives
  // the whole line as one argument.
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  auto report = [&](const std::vector<std::string>& extra) {
    std::string message;
    // NoPlotter and Failed both end in status 3; the message tells them apart.
    if (MakeReport(FindReportScript(), sweep.out, command, message, extra) != ReportResult::Made) {
      std::cerr << "dialbrawl --simulate: " << message << "; the CSV and the summary in " << sweep.out
                << " are written, the report is not\n";
      return 3;
    }
    return 0;
  };

  // A merge plays no careers and returns from this block, so options about players and policies
  // have no effect on it. The lock lives to the end of the block and so covers the drawing of the
  // report.
  if (!merge.empty()) {
    if (!compare.empty() || !shard.empty()) return usage("--merge takes no --compare or --shard");
    std::error_code ec;
    std::filesystem::create_directories(sweep.out, ec);
    FolderLock lock;
    std::string error;
    // The order matters: MergeShards runs only once the folder is held. Either step leaves its
    // reason in `error`.
    if (!lock.Take(sweep.out, error) || MergeShards(merge, sweep.out, error) != 0) {
      std::cerr << "dialbrawl --simulate --merge: " << error << "\n";
      return 1;
    }
    return noReport ? 0 : report({});
  }

  if (!shard.empty()) {
    int k = 0, n = 0;
    char tail = 0;
    // The extra %c catches trailing text: "2/4" converts two items and passes, while "2/4x"
    // converts three and is refused.
    if (std::sscanf(shard.c_str(), "%d/%d%c", &k, &n, &tail) != 2 || n < 1 || k < 1 || k > n)
      return usage("--shard: \"" + shard + "\" is not K/N with 1 <= K <= N, e.g. 2/4");
    sweep.shard = k;
    sweep.shards = n;
  }
  // --spread alone describes one player of its own, so 80 gives "spread80" with an offset of 30.
  // Together with --archetype it replaces the spread of each one listed and leaves their names and
  // offsets.
  if (spreadOption->count() > 0 && archetypeOption->count() == 0) {
    sweep.archetypes.push_back({"spread" + std::to_string(static_cast<int>(spread)), spread, 30});
  } else {
    std::string list = archetypes == "all" ? "novice,casual,skilled,expert" : archetypes;
    // For "novice,expert" the name ends at 6, then at 13, and `from` becomes 14, past the size of
    // 13. The <= lets an empty name after a trailing comma through to FindArchetype, so "casual,"
    // is refused and not quietly shortened.
    for (size_t from = 0; from <= list.size();) {
      size_t comma = std::min(list.find(',', from), list.size());
      std::string name = list.substr(from, comma - from);
      from = comma + 1;
      Archetype a;
      if (!FindArchetype(name, a))
        return usage("--archetype: \"" + name + "\" is not one of novice, casual, skilled, expert, all");
      // The summary counts players by archetype: a second casual would be merged into the first.
      for (const Archetype& earlier : sweep.archetypes)
        if (earlier.name == a.name) return usage("--archetype: \"" + name + "\" is named twice");
      if (spreadOption->count() > 0) a.spreadMs = spread;
      sweep.archetypes.push_back(a);
    }
  }
  // Asks for the count and not the value, because --offset 0 is a valid request. It also replaces
  // the 30 given to a player made from --spread alone.
  if (cli.count("--offset") > 0)
    for (Archetype& a : sweep.archetypes) a.offsetMs = offset;
  if (!packPath.empty()) {
    career.pack = app::LoadPackOrSay(packPath);
    if (!career.pack) return 2;
  }
  // The results can be ignored: each text is either a default above or has passed its Named check.
  // This must come before the sides are made, since they copy the career.
  Parse(buy, career.policy.buy);
  Parse(magic, career.policy.magic);
  Parse(shield, career.policy.shield);

  // The sweeps to play: this one, or A and B of a comparison, or this one and every other --buy.
  struct Side {
    std::string out;
    CareerConfig career;
  };
  std::vector<Side> sides;
  if (!compare.empty()) {
    // Tests the number of shards, so --shard 1/1, which is the whole sweep, is accepted.
    if (buySweep || sweep.shards > 1) return usage("--compare takes no --buy-sweep or --shard");
    for (size_t i = 0; i < 2; ++i) {
      // Both sides start from the same career, seed included, so they differ only by what
      // ApplySide changes. With the default folder they go to sim-out/a and sim-out/b.
      Side side{sweep.out + (i == 0 ? "/a" : "/b"), career};
      std::string problem;
      if (!ApplySide(compare[i], side.career, problem)) return usage("--compare: " + problem);
      sides.push_back(std::move(side));
    }
  } else {
    sides.push_back({sweep.out, career});
    if (buySweep) {
      if (sweep.shards > 1) return usage("--buy-sweep takes no --shard");
      for (Buy b : {Buy::Upgrades, Buy::Cheapest, Buy::Power, Buy::Health, Buy::Character, Buy::Nothing}) {
        // The chosen policy is already the first side, played into the main folder, so the other
        // five get folders of their own, such as sim-out/buy-power.
        if (b == career.policy.buy) continue;
        Side side{sweep.out + "/buy-" + Name(b), career};
        side.career.policy.buy = b;
        sides.push_back(std::move(side));
      }
    }
  }

  // The bar is drawn only on a terminal, which keeps it out of a redirected stderr.
  sweep.progress = !quiet && isatty(STDERR_FILENO);
  // Each folder is held until the report is drawn too: it reads the folder's CSV.
  std::vector<std::unique_ptr<FolderLock>> locks;
  for (const Side& side : sides) {
    std::error_code ec;
    std::filesystem::create_directories(side.out, ec);
    if (ec || !std::filesystem::is_directory(side.out)) {
      std::cerr << "dialbrawl --simulate: cannot make the folder " << side.out << "\n";
      return 1;
    }
    std::string error;
    // Kept through a pointer so that the lock stays at one address while the vector grows. The
    // vector outlives the loop, so earlier folders remain held while later sides play.
    locks.push_back(std::make_unique<FolderLock>());
    if (!locks.back()->Take(side.out, error)) {
      std::cerr << "dialbrawl --simulate: " << error << "\n";
      return 1;
    }
    // A copy per side: jobs, shard, archetypes and progress are shared, while the folder and the
    // career are the side's own.
    SweepConfig one = sweep;
    one.out = side.out;
    one.career = side.career;
    // The first failure ends the run with RunSweep's status; later sides are not played and no
    // report is drawn.
    if (int rc = RunSweep(one, *locks.back(), error); rc != 0) {
      std::cerr << "dialbrawl --simulate: " << error << "\n";
      return rc;
    }
  }
  // One shard holds only a slice of the players, so its run ends here with status 0 and the report
  // is left to the merge.
  if (noReport || sweep.shards > 1) return 0;
  // The folders are passed in the order A, B, the order in which the sides were added.
  if (!compare.empty()) return report({"--compare", sides[0].out, sides[1].out});
  return report({});
}

}  // namespace sim
