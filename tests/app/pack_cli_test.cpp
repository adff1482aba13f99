// --pack on the command line: headless runs, replays and the simulator play by the pack given,
// checked first; a replay recorded under another pack is refused, naming both.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "content/pack.h"

namespace {

namespace fs = std::filesystem;

// Runs the built game as a child process under different packs and judges it by its exit status
// and its output. Before each test the fixture writes a good pack with changed prices and rewards,
// notes its hash, and writes a bad one; afterwards it removes the folder with all that the runs
// left there. The tests put together an argument string, hand it to Launch and search the text
// that comes back, for headless runs, replays, the simulator and the balance check in turn. The
// simulator's test also compares the match tables two sweeps wrote.
struct Ran {
  int status = -1;
  std::string out;  // standard output and error together
};

// The arguments go to the shell as they are, so file names must come quoted, through Path. If
// popen fails the status stays -1, which no test expects.
Ran Launch(const std::string& args) {
  Ran r;
  const std::string cmd = std::string("'") + DIALBRAWL_EXE + "' " + args + " 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    // The exit code is in the second byte of the wait status: 256 becomes 1, 512 becomes 2.
    r.status = pclose(p) >> 8;
  }
  return r;
}

class PackCommandLine : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dialbrawl_pack_run_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    nlohmann::json pack = nlohmann::json::parse(content::BuiltInPackText());
    pack["prices"]["consumable"] = 275;
    pack["rewards"]["loss"]["base"] = 400;
    std::ofstream(dir_ / "dear.json") << pack.dump(2);
    std::vector<content::Problem> problems;
    // Taken before the price is spoiled below. The flat dump serves although the file is indented,
    // because the hash is of the document and not of its spacing. The result is dereferenced
    // unchecked, so the edits above must leave a valid pack.
    dearHash_ = content::ReadPack(pack.dump(), problems)->hash;
    // The same object is changed again, so bad.json differs from dear.json in this price alone.
    pack["prices"]["consumable"] = -5;
    std::ofstream(dir_ / "bad.json") << pack.dump(2);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Quoted for the shell; code here that opens a file itself uses dir_ / name instead.
  std::string Path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
  // packLine must bring its own newline or be empty. The frames are 0.02 s each, so ending at
  // frame 50 makes one second of play.
  std::string Replay(const std::string& packLine) const {
    return "# dialbrawl replay 1 build 0.1.0\nseed 1\n" + packLine + "f1 step 0.02\nf50 end\n";
  }
  fs::path dir_;
  std::string dearHash_;
};

TEST_F(PackCommandLine, AHeadlessRunPlaysByThePackAndItsTraceSaysWhich) {
  Ran r = Launch("--headless --seconds 0.1 --pack " + Path("dear.json") + " --trace -");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\"kind\":\"pack\",\"hash\":\"" + dearHash_ + "\""), std::string::npos) << r.out.substr(0, 400);
  // The hash shows which pack was named; this shows it was used, as the 275 set in SetUp reaches
  // the price on screen.
  EXPECT_NE(r.out.find("\"object\":\"shieldPrice\",\"value\":\"275\""), std::string::npos);
  // The built-in pack's trace is as it always was: no line for the pack.
  Ran plain = Launch("--headless --seconds 0.1 --trace -");
  EXPECT_EQ(plain.out.find("\"kind\":\"pack\""), std::string::npos);
}

TEST_F(PackCommandLine, ABadPackIsRefusedBeforeAnythingRuns) {
  for (const std::string& args : {"--headless --pack " + Path("bad.json"), "--simulate --players 1 --matches 1 --no-report --out " +
                                                                              Path("sim") + " --pack " + Path("bad.json")}) {
    SCOPED_TRACE(args);
    Ran r = Launch(args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("bad.json: /prices/consumable: Expected number greater than or equal to 0"), std::string::npos) << r.out;
  }
}

TEST_F(PackCommandLine, AReplayPlaysOnlyUnderThePackItWasRecordedUnder) {
  const std::string builtIn = content::BuiltInPack()->hash;
  struct Case {
    std::string packLine, args;
    int status;
    std::string says;
  };
  // A replay without a pack line counts as recorded under the built-in pack, so the fourth case is
  // refused with a hash its file never mentions. The last two cases try the mismatch both ways:
  // the message names the replay's pack first and the run's second.
  const Case cases[] = {
      {"", "", 0, ""},  // from before packs: the built-in one
      {"pack " + builtIn + "\n", "", 0, ""},
      {"pack " + dearHash_ + "\n", "--pack " + Path("dear.json"), 0, ""},
      {"", "--pack " + Path("dear.json"), 2,
       "the replay was recorded under pack " + builtIn + ", this run plays pack " + dearHash_},
      {"pack " + dearHash_ + "\n", "", 2, "the replay was recorded under pack " + dearHash_ + ", this run plays pack " + builtIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packLine + " / " + c.args);
    // Each case overwrites the same file, and the temporary stream closes it before the game
    // starts.
    std::ofstream((dir_ / "r.txt").string(), std::ios::binary) << Replay(c.packLine);
    Ran r = Launch("--headless --replay " + Path("r.txt") + " " + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    if (!c.says.empty()) {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
  }
}

// The same careers under a pack whose losses pay ten times as much end with other cash.
TEST_F(PackCommandLine, TheSimulatorPlaysByThePack) {
  const std::string sweep = "--simulate --players 2 --matches 3 --archetype novice --quiet --no-report --out ";
  Ran dear = Launch(sweep + Path("dear") + " --pack " + Path("dear.json"));
  Ran plain = Launch(sweep + Path("plain"));
  ASSERT_EQ(dear.status, 0) << dear.out;
  ASSERT_EQ(plain.status, 0) << plain.out;
  const auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string a = slurp(dir_ / "dear" / "matches.csv"), b = slurp(dir_ / "plain" / "matches.csv");
  // slurp gives an empty string for a file it cannot open, so this keeps a missing table from
  // passing as a different one.
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
}

// --check-pack FILE --balance plays the short sweep the pack declares and holds each band to it:
// 0 when all hold, 1 naming the band left, 2 for bands that cannot be checked.
TEST_F(PackCommandLine, BalanceBandsAreCheckedOnTheSweepThePackDeclares) {
  // figure is a pointer into the archetype's summary and also goes into the band's title, which is
  // why the report for a band left reads "a novice's /stage_reached/p50".
  const auto band = [](const std::string& figure, double least, double most) {
    return nlohmann::json{{"says", "a novice's " + figure}, {"archetype", "novice"}, {"figure", figure},
                          {"least", least}, {"most", most}};
  };
  // Drops any balance section the built-in pack has, so only the bands given are checked; null
  // bands leave the pack with none. The sweep's 3 players, 4 matches and seed 7 are the numbers
  // the first case expects to read back.
  const auto write = [&](const std::string& name, const nlohmann::json& bands) {
    nlohmann::json pack = nlohmann::json::parse(content::BuiltInPackText());
    pack.erase("balance");
    if (!bands.is_null()) pack["balance"] = {{"sweep", {{"players", 3}, {"matches", 4}, {"seed", 7}}}, {"bands", bands}};
    std::ofstream(dir_ / name) << pack.dump(2);
    return Path(name);
  };
  // A single band is wrapped with json::array, because braces around one JSON value may be taken
  // as a copy of it instead of a list of one. In left.json the first band holds, so one band out
  // of its range is enough for status 1.
  struct Case {
    const char* name;
    nlohmann::json bands;
    int status;
    const char* says;
  } cases[] = {
      {"hold.json", {band("/win_rate", 0, 1), band("/stage_reached/p50", 1, 5)}, 0,
       "2 of 2 balance bands hold (3 players an archetype, 4 matches, seed 7)"},
      {"left.json", {band("/win_rate", 0, 1), band("/stage_reached/p50", 50, 60)}, 1,
       "LEFT: a novice's /stage_reached/p50:"},
      {"nofigure.json", nlohmann::json::array({band("/no_such_figure", 0, 1)}), 2, "/balance/bands/0: the summary of \"novice\" has no figure"},
      {"none.json", nullptr, 2, "declares no balance bands"},
  };
  for (const Case& c : cases) {
    Ran r = Launch("--check-pack " + write(c.name, c.bands) + " --balance");
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
  }
  // A band the schema cannot take is a pack problem, found before any sweep.
  nlohmann::json odd = band("/win_rate", 0, 1);
  // An archetype the schema does not list, in a band that is otherwise well formed, so the place
  // reported must be this field.
  odd["archetype"] = "grandmaster";
  Ran r = Launch("--check-pack " + write("odd.json", nlohmann::json::array({odd})) + " --balance");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("/balance/bands/0/archetype"), std::string::npos) << r.out;
  // Without a pack to check, --balance is a usage error, and the message says which option it goes
  // with.
  r = Launch("--balance");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("give it with --check-pack FILE"), std::string::npos) << r.out;
}

}  // namespace
