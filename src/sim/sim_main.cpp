// dialbrawl --simulate: its options, their checks and the sweep they start.
#include "sim/sim_main.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/pack_check.h"
#include "app/seed_check.h"
#include "sim/report.h"
#include "sim/sweep.h"

namespace sim {

namespace {

// A share from 0 to 1, NaN never.
CLI::Validator Share() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        bool ok = !text.empty() && end == text.c_str() + text.size() && v >= 0 && v <= 1;
        return ok ? std::string() : "\"" + text + "\" is not a share from 0 to 1";
      },
      "P");
}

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
        errno = 0;
        const double v = std::strtod(text.c_str(), &end);
        const bool ok = !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos &&
                        end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(v) && v >= low &&
                        v <= high;
        return ok ? std::string() : "\"" + text + "\" is not " + what;
      },
      "X");
}

template <class E>
CLI::Validator Named(const std::string& what, const std::string& names) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        E e{};
        return Parse(text, e) ? std::string() : "\"" + text + "\" is not " + what + ": one of " + names;
      },
      names);
}

}  // namespace

int Main(int argc, char** argv) {
  CLI::App cli{"Simulated players: careers of matches played through the real scenes, written to DIR/matches.csv "
               "and DIR/summary.json, then DIR/report.html with its plots (scripts/balance-report, which needs "
               "python3-matplotlib). Status 0: all written; 1: the sweep failed; 2: a usage error; 3: the CSV and "
               "the summary are written but the report is not.",
               "dialbrawl --simulate"};
  bool simulate = false;
  cli.add_flag("--simulate", simulate, "Simulate players (this mode)");

  SweepConfig sweep;
  CareerConfig& career = sweep.career;
  std::string archetypes = "casual";
  double spread = 0, offset = 0;
  std::string buy = "cheapest", magic = "finisher", shield = "lethal";
  std::string shard;
  unsigned cores = std::thread::hardware_concurrency();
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
  cli.add_option("--buy", buy, "What cash buys: cheapest, power, health, character (saves for the next one), nothing")
      ->check(Named<Buy>("a buying policy", "cheapest|power|health|character|nothing"));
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
    int rc = cli.exit(e);
    return rc == 0 ? 0 : 2;
  }
  auto usage = [&](const std::string& message) {
    std::cerr << "dialbrawl --simulate: " << message << "\nRun with --help for more information.\n";
    return 2;
  };

  if (!shard.empty()) {
    int k = 0, n = 0;
    char tail = 0;
    if (std::sscanf(shard.c_str(), "%d/%d%c", &k, &n, &tail) != 2 || n < 1 || k < 1 || k > n)
      return usage("--shard: \"" + shard + "\" is not K/N with 1 <= K <= N, e.g. 2/4");
    sweep.shard = k;
    sweep.shards = n;
  }
  if (spreadOption->count() > 0 && archetypeOption->count() == 0) {
    sweep.archetypes.push_back({"spread" + std::to_string(static_cast<int>(spread)), spread, 30});
  } else {
    std::string list = archetypes == "all" ? "novice,casual,skilled,expert" : archetypes;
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
  if (cli.count("--offset") > 0)
    for (Archetype& a : sweep.archetypes) a.offsetMs = offset;
  if (!packPath.empty()) {
    career.pack = app::LoadPackOrSay(packPath);
    if (!career.pack) return 2;
  }
  Parse(buy, career.policy.buy);
  Parse(magic, career.policy.magic);
  Parse(shield, career.policy.shield);

  std::error_code ec;
  std::filesystem::create_directories(sweep.out, ec);
  if (ec || !std::filesystem::is_directory(sweep.out)) {
    std::cerr << "dialbrawl --simulate: cannot make the folder " << sweep.out << "\n";
    return 1;
  }
  sweep.progress = !quiet && isatty(STDERR_FILENO);
  std::string error;
  // Held until the report is drawn too: it reads the folder's CSV.
  FolderLock lock;
  if (!lock.Take(sweep.out, error)) {
    std::cerr << "dialbrawl --simulate: " << error << "\n";
    return 1;
  }
  int rc = RunSweep(sweep, lock, error);
  if (rc != 0) {
    std::cerr << "dialbrawl --simulate: " << error << "\n";
    return rc;
  }
  if (noReport || sweep.shards > 1) return 0;
  std::string command = "dialbrawl";
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  std::string message;
  if (MakeReport(FindReportScript(), sweep.out, command, message) != ReportResult::Made) {
    std::cerr << "dialbrawl --simulate: " << message << "; " << sweep.out << "/matches.csv and " << sweep.out
              << "/summary.json are written, " << sweep.out << "/report.html is not\n";
    return 3;
  }
  return 0;
}

}  // namespace sim
