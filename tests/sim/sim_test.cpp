// The simulator: sweeps that do not depend on how they are split, a timing
// model that tells players apart, purchases that the game really made, and
// the command line's refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/pack.h"
#include "sim/career.h"
#include "sim/sweep.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FreshDir(const std::string& name) {
  std::string dir = ::testing::TempDir() + "/sim_" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

sim::SweepConfig Small() {
  sim::SweepConfig s;
  s.archetypes = {sim::DefaultArchetypes()[0], sim::DefaultArchetypes()[3]};
  s.players = 2;
  s.career.matches = 2;
  s.career.policy.videoChance = 1;
  s.career.seed = 7;
  return s;
}

std::string Sweep(sim::SweepConfig s, const std::string& name) {
  s.out = FreshDir(name);
  std::string error;
  EXPECT_EQ(sim::RunSweep(s, error), 0) << error;
  return Slurp(s.out + "/matches.csv");
}

TEST(Sweep, TheCsvIsTheSameForAnyNumberOfJobsAndOfShards) {
  sim::SweepConfig s = Small();
  s.jobs = 1;
  std::string one = Sweep(s, "jobs1");
  ASSERT_EQ(std::count(one.begin(), one.end(), '\n'), 1 + 4 * 2) << one;
  s.jobs = 4;
  EXPECT_EQ(Sweep(s, "jobs4"), one);
  // Shards in order, concatenated, are the whole sweep (only the first carries the header).
  std::string merged;
  s.jobs = 2;
  s.shards = 3;
  for (int k = 1; k <= 3; ++k) {
    s.shard = k;
    merged += Sweep(s, "shard" + std::to_string(k));
  }
  EXPECT_EQ(merged, one);
}

TEST(Sweep, ShardsCoverEveryPlayerOnce) {
  struct Case {
    int total, shards;
  };
  for (Case c : {Case{10, 3}, Case{2, 5}, Case{7, 7}, Case{1000, 16}}) {
    int next = 0;
    for (int k = 1; k <= c.shards; ++k) {
      int first = 0, last = 0;
      sim::ShardRange(c.total, k, c.shards, first, last);
      EXPECT_EQ(first, next) << c.total << " in " << c.shards;
      EXPECT_GE(last, first);
      next = last;
    }
    EXPECT_EQ(next, c.total);
  }
}

// Careers from stage 2 that buy nothing, so upgrades cannot carry a poor
// tapper; a fixed seed, so the check is a fixed number and not a coin toss.
TEST(Career, AnExpertWinsMoreOftenThanANoviceAtTheSameStage) {
  sim::SweepConfig s;
  s.archetypes = {sim::DefaultArchetypes()[0], sim::DefaultArchetypes()[3]};
  s.players = 40;
  s.career.matches = 3;
  s.career.startStage = 2;
  s.career.policy.buy = sim::Buy::Nothing;
  s.career.policy.versusShare = 0;
  s.career.seed = 11;
  s.jobs = 8;
  std::string csv = Sweep(s, "skill");
  std::map<std::string, std::pair<int, int>> atTwo;  // archetype: matches, wins
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    char archetype[32] = {};
    int player = 0, match = 0, stage = 0, won = 0;
    char scene[32] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%31[^,],%d,%d,%31[^,],%d", &player, archetype, &match, &stage, scene, &won), 6);
    if (stage != 2) continue;
    ++atTwo[archetype].first;
    atTwo[archetype].second += won;
  }
  auto rate = [&](const std::string& a) { return double(atTwo[a].second) / atTwo[a].first; };
  ASSERT_GE(atTwo["novice"].first, 60);
  ASSERT_GE(atTwo["expert"].first, 30);
  EXPECT_GT(rate("expert"), rate("novice") + 0.3) << "expert " << rate("expert") << ", novice " << rate("novice");
}

// Every purchase a row names was a store write of that match: the level or
// stock raised by one, and the cash lowered for one bought with cash, or a
// rewarded video shown for one bought by video.
TEST(Career, EveryPurchaseInTheCsvIsAStoreWriteOfThatMatch) {
  struct Case {
    sim::Buy buy;
    int matches;
  };
  int checked = 0, characters = 0, videos = 0;
  for (Case c : {Case{sim::Buy::Cheapest, 3}, Case{sim::Buy::Character, 5}, Case{sim::Buy::Upgrades, 3}}) {
    sim::CareerConfig config;
    config.archetype = sim::DefaultArchetypes()[3];
    config.policy.buy = c.buy;
    config.policy.videoChance = 1;
    config.matches = c.matches;
    sim::RunCareer(
        config, 0,
        [&](const sim::MatchRecord& r, const std::vector<nlohmann::ordered_json>& trace) {
          std::string row = sim::CsvRow(r);
          std::vector<nlohmann::ordered_json> writes, rewarded;
          for (const auto& e : trace) {
            if (e["kind"] == "store") writes.push_back(e);
            if (e["kind"] == "ad" && e["type"] == "rewarded") rewarded.push_back(e);
          }
          size_t next = 0, ads = 0;
          for (const std::string& item : r.bought) {
            std::string what = item.substr(0, item.find(':'));
            bool byVideo = item.ends_with(":video");
            std::string suffix = what == "health"   ? "HealthLevel"
                                 : what == "power"  ? "PowerLevel"
                                 : what == "attack" ? "SpecialAttacksCount"
                                 : what == "shield" ? "ShieldsCount"
                                                    : "Player";
            // The purchases come in the order the row gives them.
            bool found = false, cashWritten = false;
            for (; next < writes.size() && !found; ++next) {
              const std::string key = writes[next]["key"];
              if (key == "GameCash") cashWritten = true;
              if (key.ends_with(suffix) && (what.rfind("character", 0) != 0 || writes[next]["value"] == 1)) found = true;
            }
            EXPECT_TRUE(found) << item << " in " << row;
            if (what.rfind("character", 0) == 0) ++characters;
            if (byVideo) {
              EXPECT_LT(ads, rewarded.size()) << item << " without a video in " << row;
              ++ads;
              ++videos;
            } else {
              EXPECT_TRUE(cashWritten || (next < writes.size() && writes[next]["key"] == "GameCash"))
                  << item << " without a cash write in " << row;
            }
            ++checked;
          }
        },
        true);
  }
  EXPECT_GE(checked, 4);
  EXPECT_GE(characters, 1) << "the saver never bought its second character";
  EXPECT_GE(videos, 1);
}

int RunCommand(const std::string& args, std::string& output) {
  std::string cmd = std::string(DIALBRAWL_EXE) + " --simulate " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t n = 0;
  output.clear();
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Four shards run side by side by GNU parallel, as over several hosts, then
// merged by concatenation: the unsharded sweep's file, byte for byte.
TEST(Command, FourShardsUnderGnuParallelMergeIntoTheUnshardedCsv) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "GNU parallel is not installed (DIALBRAWL_SETUP_BALANCE=1 scripts/setup)";
  std::string dir = FreshDir("parallel");
  std::string common = " --simulate --archetype novice,skilled --players 2 --matches 2 --seed 5 --quiet";
  std::string whole = std::string(DIALBRAWL_EXE) + common + " --jobs 2 --no-report --out " + dir + "/whole";
  ASSERT_EQ(std::system(whole.c_str()), 0) << whole;
  std::string shards = "parallel --will-cite -j4 " + std::string(DIALBRAWL_EXE) + common + " --jobs 1 --shard {}/4 --out " +
                       dir + "/shard{} ::: 1 2 3 4";
  ASSERT_EQ(std::system(shards.c_str()), 0) << shards;
  std::string merged;
  for (int k = 1; k <= 4; ++k) merged += Slurp(dir + "/shard" + std::to_string(k) + "/matches.csv");
  std::string expected = Slurp(dir + "/whole/matches.csv");
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1 + 4 * 2);
  EXPECT_EQ(merged, expected);
}

// After the sweep the command draws the report itself; without a plotter (here
// a matplotlib that will not import, put first on the script's path) it says
// so and fails with 3, and the CSV and the summary are there all the same.
TEST(Command, TheReportComesWithTheSweepOrTheRunSaysWhyNot) {
  std::string dir = FreshDir("report");
  std::filesystem::create_directories(dir + "/noplot/matplotlib");
  std::ofstream(dir + "/noplot/matplotlib/__init__.py") << "raise ImportError('hidden by the test')\n";
  bool plotter = std::system("/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1") == 0;
  std::string noPlotter = "PYTHONPATH=" + dir + "/noplot ";
  struct Case {
    std::string env, flags;
    int status;
    const char* says;
    bool report;
  };
  const Case cases[] = {
      {"", "", plotter ? 0 : 3, plotter ? "" : "matplotlib is missing", plotter},
      {noPlotter, "", 3, "matplotlib is missing", false},
      {"DIALBRAWL_BALANCE_REPORT=" + dir + "/nowhere/balance-report ", "", 3, "cannot run the report script", false},
      {noPlotter, "--no-report", 0, "", false},
      // A shard's slice is no whole sweep: the merged CSV gets the report.
      {noPlotter, "--shard 1/2", 0, "", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string out = dir + "/run" + std::to_string(++n);
    std::string cmd = c.env + DIALBRAWL_EXE + " --simulate --players 1 --matches 1 --quiet --jobs 1 " + c.flags +
                      " --out " + out + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, p)) > 0;) said.append(buffer, got);
    int status = pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << cmd << " said: " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << cmd << " said: " << said;
    EXPECT_TRUE(std::filesystem::exists(out + "/matches.csv")) << cmd;
    EXPECT_TRUE(std::filesystem::exists(out + "/summary.json")) << cmd;
    EXPECT_EQ(std::filesystem::exists(out + "/report.html"), c.report) << cmd << " said: " << said;
    EXPECT_EQ(std::filesystem::exists(out + "/winrate_by_stage.png"), c.report) << cmd;
  }
}

// One sweep a folder: a second into a folder in use is refused, where it used to write over
// the first's part files and both ended with a CSV of the two. Killed, a sweep lets the folder
// go, and the part files it left are not taken for the next sweep's.
TEST(Command, AFolderInUseByAnotherSweepIsRefusedAndAKilledSweepsPartsAreNotTaken) {
  const std::string dir = FreshDir("busy");
  const std::string out = dir + "/out";
  // A sweep that plays far longer than the test: it is killed once the second is refused.
  const pid_t first = fork();
  if (first == 0) {
    const std::string log = dir + "/first.log";
    std::freopen(log.c_str(), "w", stderr);
    execl(DIALBRAWL_EXE, DIALBRAWL_EXE, "--simulate", "--players", "1000000", "--matches", "100000", "--jobs", "2",
          "--quiet", "--no-report", "--out", out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(first, 0);
  // Its workers have started once their part files are there, and by then it holds the folder.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto started = [&] { return std::filesystem::exists(out + "/.part-0.csv") && std::filesystem::exists(out + "/.part-1.csv"); };
  while (!started() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(started()) << Slurp(dir + "/first.log");
  const std::string second = "--players 2 --matches 2 --seed 3 --jobs 2 --quiet --no-report --out " + out;
  std::string said;
  EXPECT_EQ(RunCommand(second, said), 1) << said;
  EXPECT_NE(said.find(out + " is in use by another sweep"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(out + "/matches.csv"));

  // Killed (its workers go with it), the folder is free again, with its part files left.
  ::kill(first, SIGKILL);
  int status = 0;
  ::waitpid(first, &status, 0);
  int rc = -1;
  // A worker may take a moment to end after its sweep: until then the folder is in use.
  while ((rc = RunCommand(second, said)) == 1 && said.find("in use") != std::string::npos &&
         std::chrono::steady_clock::now() < deadline + std::chrono::minutes(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rc, 0) << said;
  std::string alone;
  ASSERT_EQ(RunCommand("--players 2 --matches 2 --seed 3 --jobs 2 --quiet --no-report --out " + dir + "/alone", alone), 0)
      << alone;
  EXPECT_EQ(Slurp(out + "/matches.csv"), Slurp(dir + "/alone/matches.csv"));
  for (const auto& entry : std::filesystem::directory_iterator(out))
    EXPECT_NE(entry.path().filename().string().rfind(".part-", 0), 0u) << entry.path();
}

TEST(Command, BadValuesAreUsageErrorsWithAMessage) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"--players 0", "--players"},
      {"--players many", "--players"},
      {"--matches -3", "--matches"},
      {"--archetype wizard", "\"wizard\" is not one of"},
      {"--archetype novice,", "\"\" is not one of"},
      {"--spread fast", "milliseconds"},
      {"--buy gold", "\"gold\" is not a buying policy"},
      {"--video 1.5", "\"1.5\" is not a share"},
      {"--magic sometimes", "Magic Punch policy"},
      {"--shield maybe", "shield policy"},
      {"--jobs 0", "--jobs"},
      {"--shard 4/3", "is not K/N"},
      {"--shard 0/2", "is not K/N"},
      {"--shard 1/2x", "is not K/N"},
      {"--shard half", "is not K/N"},
      {"--seed -1", "--seed"},
      {"--colour red", "--colour"},
      // A number that is none, or in another base, and a player counted twice.
      {"--until-minutes nan", "\"nan\" is not a number of minutes from 0 to 1000000"},
      {"--until-minutes inf", "\"inf\" is not a number of minutes"},
      {"--until-minutes 0x10", "\"0x10\" is not a number of minutes"},
      {"--video-seconds nan", "\"nan\" is not a number of seconds from 0 to 600"},
      {"--archetype casual,casual", "--archetype: \"casual\" is named twice"},
      {"--archetype novice,expert,novice", "\"novice\" is named twice"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunCommand(std::string(c.args) + " --players 1 --matches 1 --quiet --out " + ::testing::TempDir() + "/sim_bad", out), 2) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << " said: " << out;
  }
  std::string help;
  EXPECT_EQ(RunCommand("--help", help), 0);
  EXPECT_NE(help.find("--shard"), std::string::npos);
  EXPECT_NE(help.find("--no-report"), std::string::npos);
}

// The default buys the lasting upgrades on and on; `cheapest` stops at level 4, where the next
// level (300) costs more than a Magic Punch (250), and buys punches from then on.
TEST(Career, TheDefaultPolicyKeepsUpgradingWhereCheapestStallsAtLevelFour) {
  std::map<std::string, int> upgrades;  // policy: health and power levels bought
  std::map<std::string, int> punches;
  for (sim::Buy buy : {sim::Buy::Upgrades, sim::Buy::Cheapest}) {
    sim::CareerConfig config;
    EXPECT_EQ(config.policy.buy, sim::Buy::Upgrades);
    config.archetype = sim::DefaultArchetypes()[2];
    config.policy.buy = buy;
    config.policy.versusShare = 0;
    config.matches = 25;
    config.seed = 3;
    for (const sim::MatchRecord& r : sim::RunCareer(config, 0))
      for (const std::string& b : r.bought) {
        if (b.rfind("health:", 0) == 0 || b.rfind("power:", 0) == 0) ++upgrades[sim::Name(buy)];
        if (b.rfind("attack:", 0) == 0) ++punches[sim::Name(buy)];
      }
  }
  EXPECT_LE(upgrades["cheapest"], 8);  // health and power to level 5 from 1
  EXPECT_GT(punches["cheapest"], 0);
  EXPECT_GT(upgrades["upgrades"], 8);
  EXPECT_EQ(punches["upgrades"], 0);
}

std::string BuiltInPackFile(const std::string& dir) {
  std::string path = dir + "/pack.json";
  std::ofstream(path, std::ios::binary) << content::BuiltInPackText();
  return path;
}

bool Plotter() { return std::system("/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1") == 0; }

// A comparison plays each side as a plain run of its own would (nothing of A leaks into B), on
// the same players and seeds, so a side compared with itself differs in nothing, and every
// interval is that nothing.
TEST(Command, ASideComparedWithItselfDiffersInNothingAndEachSideIsItsPlainRun) {
  std::string dir = FreshDir("compare");
  std::string cheap = dir + "/cheap.json";
  std::ofstream(cheap) << R"({"policy": {"buy": "cheapest", "video": 1}})";
  std::string pack = BuiltInPackFile(dir);
  std::string common = " --archetype novice,expert --players 3 --matches 4 --seed 4 --jobs 2 --quiet";
  std::string out;
  int rc = RunCommand("--compare " + pack + " " + cheap + common + " --out " + dir + "/cmp", out);
  ASSERT_EQ(rc, Plotter() ? 0 : 3) << out;
  ASSERT_EQ(RunCommand("--buy cheapest --video 1 --no-report" + common + " --out " + dir + "/plainb", out), 0) << out;
  ASSERT_EQ(RunCommand("--no-report" + common + " --out " + dir + "/plaina", out), 0) << out;
  for (const char* f : {"/matches.csv", "/summary.json"}) {
    EXPECT_EQ(Slurp(dir + "/cmp/a" + f), Slurp(dir + "/plaina" + f)) << f;
    EXPECT_EQ(Slurp(dir + "/cmp/b" + f), Slurp(dir + "/plainb" + f)) << f;
  }
  nlohmann::json a = nlohmann::json::parse(Slurp(dir + "/cmp/a/summary.json"));
  EXPECT_EQ(a["pack"], content::BuiltInPack()->hash);
  EXPECT_EQ(a["policy"]["buy"], "upgrades");
  EXPECT_EQ(a["seed"], 4);
  if (!Plotter()) GTEST_SKIP() << "no matplotlib: the comparison's report is not drawn";
  rc = RunCommand("--compare " + cheap + " " + cheap + common + " --out " + dir + "/same", out);
  ASSERT_EQ(rc, 0) << out;
  nlohmann::json same = nlohmann::json::parse(Slurp(dir + "/same/compare.json"));
  int figures = 0;
  for (const auto& [name, archetype] : same["archetypes"].items())
    for (const auto& f : archetype["figures"]) {
      if (f["difference"].is_null()) continue;
      ++figures;
      EXPECT_EQ(f["difference"], 0.0) << name << " " << f["figure"];
      EXPECT_EQ(f["low"], 0.0) << name << " " << f["figure"];
      EXPECT_EQ(f["high"], 0.0) << name << " " << f["figure"];
    }
  EXPECT_GT(figures, 10);
  std::string page = Slurp(dir + "/same/compare.html");
  EXPECT_NE(page.find(content::BuiltInPack()->hash), std::string::npos);
  EXPECT_NE(page.find("compare.png"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir + "/same/compare.png"));
}

// Shards merged by the command are the unsharded sweep, its summary included, and get the
// whole report (the afford table was lost when a report was drawn from concatenated CSVs);
// a merge of a sweep with a shard missing, twice, or from another sweep is refused.
TEST(Command, MergedShardsAreTheUnshardedSweepWithItsWholeReportAndOnlyWhole) {
  std::string dir = FreshDir("merge");
  std::string common = " --archetype novice,skilled --players 3 --matches 3 --seed 8 --jobs 2 --quiet";
  std::string out;
  ASSERT_EQ(RunCommand(common + " --no-report --out " + dir + "/whole", out), 0) << out;
  for (int k = 1; k <= 3; ++k)
    ASSERT_EQ(RunCommand(common + " --shard " + std::to_string(k) + "/3 --out " + dir + "/s" + std::to_string(k), out), 0)
        << out;
  ASSERT_EQ(RunCommand("--seed 9" + common.substr(common.find(" --jobs")) + " --archetype novice,skilled --players 3 "
                       "--matches 3 --shard 2/3 --out " + dir + "/other",
                       out),
            0)
      << out;
  int rc = RunCommand("--merge " + dir + "/s1 " + dir + "/s2 " + dir + "/s3 --out " + dir + "/merged", out);
  EXPECT_EQ(rc, Plotter() ? 0 : 3) << out;
  EXPECT_EQ(Slurp(dir + "/merged/matches.csv"), Slurp(dir + "/whole/matches.csv"));
  EXPECT_EQ(Slurp(dir + "/merged/summary.json"), Slurp(dir + "/whole/summary.json"));
  if (Plotter()) {
    std::string page = Slurp(dir + "/merged/report.html");
    EXPECT_NE(page.find("Minutes until a character can be afforded</h2>"), std::string::npos);
    EXPECT_NE(page.find("afford.png'>\n<table>"), std::string::npos) << "the afford table under its plot";
    EXPECT_NE(page.find(content::BuiltInPack()->hash), std::string::npos);
  }
  struct Case {
    std::string dirs;
    const char* says;
  };
  const Case cases[] = {
      {"s1 s3", "shards missing: 2/3"},
      {"s1 s2 s2 s3", "shard 2/3 is given twice"},
      {"s1 other s3", "is a shard of another sweep"},
      {"s1 nowhere s3", "has no summary.json of a finished shard"},
  };
  for (const Case& c : cases) {
    std::string dirs;
    std::istringstream names(c.dirs);
    for (std::string n; names >> n;) dirs += " " + dir + "/" + n;
    EXPECT_EQ(RunCommand("--merge" + dirs + " --out " + dir + "/refused", out), 1) << c.dirs;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.dirs << " said: " << out;
  }
}

// --buy-sweep plays the same careers under every other buying policy, for the report's table.
TEST(Command, ABuySweepPlaysEveryPolicyOnTheSameSeedsForTheReportsTable) {
  std::string dir = FreshDir("buysweep");
  std::string out;
  int rc = RunCommand("--buy-sweep --archetype casual --players 2 --matches 2 --seed 2 --jobs 2 --quiet --out " + dir, out);
  EXPECT_EQ(rc, Plotter() ? 0 : 3) << out;
  for (const char* b : {"cheapest", "power", "health", "character", "nothing"}) {
    nlohmann::json s = nlohmann::json::parse(Slurp(dir + "/buy-" + b + "/summary.json"), nullptr, false);
    ASSERT_TRUE(s.is_object()) << b;
    EXPECT_EQ(s["policy"]["buy"], b);
    EXPECT_EQ(s["seed"], 2);
  }
  if (Plotter()) {
    std::string page = Slurp(dir + "/report.html");
    EXPECT_NE(page.find("Buying policies side by side"), std::string::npos);
    EXPECT_NE(page.find("<td>cheapest</td>"), std::string::npos);
  }
}

// A side of a comparison that is neither a policy nor a good pack, and options that do not go with it.
TEST(Command, AComparisonsBadSidesAndOptionsAreRefused) {
  std::string dir = FreshDir("compare_bad");
  std::ofstream(dir + "/buy.json") << R"({"policy": {"buy": "everything"}})";
  std::ofstream(dir + "/key.json") << R"({"policy": {"colour": "red"}})";
  std::ofstream(dir + "/share.json") << R"({"policy": {"video": 2}})";
  std::ofstream(dir + "/good.json") << R"({"policy": {}})";
  std::ofstream(dir + "/pack.json") << R"({"version": 1})";
  struct Case {
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"--compare " + dir + "/good.json", "--compare"},
      {"--compare " + dir + "/buy.json " + dir + "/good.json", "/policy/buy has a value it cannot take"},
      {"--compare " + dir + "/good.json " + dir + "/key.json", "/policy/colour is not a policy's value"},
      {"--compare " + dir + "/share.json " + dir + "/good.json", "/policy/video"},
      {"--compare " + dir + "/pack.json " + dir + "/good.json", "neither a policy file nor a good content pack"},
      {"--compare " + dir + "/missing.json " + dir + "/good.json", "cannot read"},
      {"--compare " + dir + "/good.json " + dir + "/good.json --shard 1/2", "--compare takes no"},
      {"--merge " + dir + " --shard 1/2", "--merge takes no"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunCommand(c.args + " --players 1 --matches 1 --quiet --out " + dir + "/out", out), 2) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << " said: " << out;
  }
}

}  // namespace
