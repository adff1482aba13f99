// The headless runner end to end: the built executable, its exit statuses,
// its trace, determinism and profiles. Tests lean on no game content beyond
// the main scene's "scene" event; they watch store and log events instead.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/sqlite_store.h"
#include "platform/world.h"
#include "runner/profile.h"
#include "support/run_game.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

using gametest::ReadFile;
using gametest::Result;
using gametest::RunGame;
using gametest::TempDir;

namespace {




// Parses trace text one line at a time, keeping the order. A line that is not JSON fails the test
// but is still pushed, as a discarded value, so indexes keep matching the text and a caller must
// check a value before it reads fields. Empty text gives an empty vector, and a final newline adds
// no extra entry.
std::vector<json> Lines(const std::string& text) {
  std::vector<json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The false turns exceptions off: bad input gives a discarded value, so the failure can quote
    // the line instead of ending the test with a parse error.
    json j = json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
    out.push_back(j);
  }
  return out;
}

// Copies out the events of one kind in trace order, so index 0 is the first that happened. The
// is_object check must come before value(), which throws on anything but an object, and Lines may
// pass on a discarded value. An event without a kind reads as "" and is left out.
std::vector<json> OfKind(const std::vector<json>& lines, const std::string& kind) {
  std::vector<json> out;
  for (auto& l : lines)
    if (l.is_object() && l.value("kind", "") == kind) out.push_back(l);
  return out;
}

}  // namespace

TEST(Runner, HelpAndVersionExitZero) {
  Result help = RunGame({"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  for (const char* option : {"--headless", "--scene", "--seed", "--dt", "--seconds", "--profile", "--script", "--trace",
                             "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // The version is matched as text, so a new version number has to be changed here too.
  Result version = RunGame({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("0.1.0"), std::string::npos) << version.out;
}

TEST(Runner, UsageErrorsExitTwoAndSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    // A piece of the error output, usually the option or the value at fault, so the rest of the
    // wording may change without breaking the row.
    const char* says;
  };
  const Case cases[] = {
      {{"--headless", "--bogus"}, "--bogus"},
      {{"--headless", "--dt", "-1"}, "--dt"},
      {{"--headless", "--dt", "0"}, "--dt"},
      {{"--headless", "--seconds", "abc"}, "--seconds"},
      {{"--headless", "--seconds", "-3"}, "--seconds"},
      {{"--headless", "--seed"}, "--seed"},
      {{"--headless", "--seed", "-5"}, "--seed"},
      {{"--headless", "--script", "/no/such/script.txt"}, "/no/such/script.txt"},
      {{"--headless", "stray"}, "stray"},
      {{"--headless", "--scene", "Nowhere"}, "Nowhere"},
      {{"--headless", "--scene", "99"}, "99"},
      {{"--headless", "--scene", "-1"}, "-1"},
      {{"--headless", "--trace", "/no/such/dir/trace.jsonl"}, "/no/such/dir/trace.jsonl"},
  };
  for (const Case& c : cases) {
    // The arguments joined into one label, so a failure in the loop tells which row it came from.
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    Result r = RunGame(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Errors belong on stderr. Stdout has to stay clean because "--trace -" sends the trace there.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

// Numbers beyond what the game can use are refused with the range they may take; the
// bounds themselves are taken. Sizes are checked before any window would open.
TEST(Runner, NumbersOutOfBoundsAreRefusedNamingTheRange) {
  TempDir dir;
  // Quitting at time 0 lets the upper bound of 86400 seconds be tried without playing through a
  // whole day.
  std::string quitAtOnce = dir.Write("quit.txt", "0 quit\n");
  struct Case {
    std::vector<std::string> args;
    // 0 is a run that ended well, 1 a run that failed on the way, 2 arguments that were refused.
    // The rows with /dev/full expect 1 because that device opens normally and fails when written
    // to, so the trouble shows up after the arguments have passed.
    int status;
    std::vector<const char*> says;  // all of these in the error output; none when it runs
  };
  // Rows sit on both sides of a bound: 86400 seconds runs and 86400.5 is refused. The large
  // integers catch wrapping: 4294967296 is 2^32, which cut to 32 bits would become 0, a valid
  // scene index, and 18446744073709551616 is 2^64, one more than the largest seed. The rows with
  // nan matter because nan compares false with both ends of a range, so a check for too small or
  // too large would let it through.
  const Case cases[] = {
      {{"--headless", "--seconds", "1e17"}, 2, {"--seconds", "\"1e17\"", "0 to 86400"}},
      {{"--headless", "--seconds", "1e300"}, 2, {"--seconds", "0 to 86400"}},
      {{"--headless", "--seconds", "86400.5"}, 2, {"--seconds", "0 to 86400"}},
      {{"--headless", "--seconds", "nan"}, 2, {"--seconds", "0 to 86400"}},
      {{"--headless", "--seconds", "inf"}, 2, {"--seconds", "0 to 86400"}},
      {{"--headless", "--seconds", "86400", "--script", quitAtOnce}, 0, {}},
      {{"--headless", "--seconds", "0"}, 0, {}},
      {{"--headless", "--dt", "1e-300"}, 2, {"--dt", "\"1e-300\"", "0.001 to 1"}},
      {{"--headless", "--dt", "0.0009"}, 2, {"--dt", "0.001 to 1"}},
      {{"--headless", "--dt", "1.5"}, 2, {"--dt", "0.001 to 1"}},
      {{"--headless", "--dt", "nan"}, 2, {"--dt", "0.001 to 1"}},
      {{"--headless", "--dt", "0.001", "--seconds", "0.01"}, 0, {}},
      {{"--headless", "--dt", "1", "--seconds", "2"}, 0, {}},
      {{"--headless", "--scene", "4294967296"}, 2, {"no scene at build index 4294967296", "0 to 1"}},
      {{"--headless", "--scene", "99999999999999999999999"}, 2, {"99999999999999999999999", "0 to 1"}},
      {{"--headless", "--scene", "2"}, 2, {"no scene at build index 2", "0 to 1"}},
      {{"--headless", "--scene", "1", "--seconds", "0.1"}, 0, {}},
      {{"--scene", "4294967296"}, 2, {"no scene at build index 4294967296", "0 to 1"}},
      {{"--headless", "--seed", "18446744073709551616"}, 2, {"--seed", "0 to 18446744073709551615"}},
      {{"--headless", "--seed", "99999999999999999999999"}, 2, {"--seed", "0 to 18446744073709551615"}},
      {{"--headless", "--seed", "-1"}, 2, {"--seed", "0 to 18446744073709551615"}},
      {{"--headless", "--seed", "18446744073709551615", "--seconds", "0.1"}, 0, {}},
      {{"--size", "1x1"}, 2, {"--size", "\"1x1\"", "too small", "180x240 to 16384x16384"}},
      {{"--size", "179x960"}, 2, {"--size", "too small", "180x240 to 16384x16384"}},
      {{"--size", "540x239"}, 2, {"--size", "too small", "180x240 to 16384x16384"}},
      {{"--size", "16385x960"}, 2, {"--size", "too large", "180x240 to 16384x16384"}},
      {{"--size", "540x99999999999"}, 2, {"--size", "WIDTHxHEIGHT"}},
      {{"--size", "540x960x3"}, 2, {"--size", "\"540x960x3\"", "WIDTHxHEIGHT"}},
      {{"--size", "540"}, 2, {"--size", "WIDTHxHEIGHT"}},
      {{"--size", "x960"}, 2, {"--size", "WIDTHxHEIGHT"}},
      {{"--size", "-540x960"}, 2, {"--size", "WIDTHxHEIGHT"}},
      {{"--size", " 540x960"}, 2, {"--size", "WIDTHxHEIGHT"}},
      // Wide and tall shapes are letterboxed, so they are fine sizes.
      {{"--headless", "--size", "4000x300", "--seconds", "0.1"}, 0, {}},
      {{"--headless", "--size", "180X16384", "--seconds", "0.1"}, 0, {}},
      // A trace that cannot be written is a failed run, not a usage error.
      {{"--headless", "--seconds", "1", "--trace", "/dev/full"}, 1, {"cannot write the trace to /dev/full"}},
      {{"--headless", "--seconds", "600", "--trace", "/dev/full"}, 1, {"cannot write the trace to /dev/full"}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    Result r = RunGame(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const char* word : c.says) EXPECT_NE(r.err.find(word), std::string::npos) << word << " in: " << r.err;
    // A row with no words expects a silent run: stderr must be empty, so even a harmless warning
    // printed there would fail it.
    if (c.says.empty()) {
      EXPECT_TRUE(r.err.empty()) << r.err;
    }
  }
}

TEST(Runner, MalformedScriptIsRefusedBeforeTheRunWithItsLineNumber) {
  TempDir dir;
  std::string script = dir.Write("bad.txt", "# fine\n0 store set A int 1\n0.5 store set B int nope\n1 quit\n");
  Result r = RunGame({"--headless", "--seconds", "1", "--script", script, "--trace", "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 3: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nope"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(script), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << "nothing ran: " << r.out;
}

TEST(Runner, TraceIsJsonLinesWithTimeFrameAndKindStartingWithTheMainScene) {
  Result r = RunGame({"--headless", "--seconds", "1", "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<json> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  // Time and frame of the previous event. They may repeat, since one frame can hold several
  // events, but must not go back.
  double lastT = 0;
  int64_t lastFrame = 0;
  for (const json& l : lines) {
    ASSERT_TRUE(l.is_object());
    ASSERT_TRUE(l.contains("t") && l["t"].is_number()) << l.dump();
    ASSERT_TRUE(l.contains("frame") && l["frame"].is_number_integer()) << l.dump();
    ASSERT_TRUE(l.contains("kind") && l["kind"].is_string()) << l.dump();
    // The order of keys can be checked because json is ordered_json here, which keeps them as
    // written. The plain nlohmann::json sorts them, and "frame" would come first.
    auto it = l.begin();
    EXPECT_EQ(it.key(), "t");
    EXPECT_EQ((++it).key(), "frame");
    EXPECT_EQ((++it).key(), "kind");
    EXPECT_GE(l["t"].get<double>(), lastT);
    EXPECT_GE(l["frame"].get<int64_t>(), lastFrame);
    // One second in steps of 1/60 s reaches frame 60 at most.
    EXPECT_LE(l["frame"].get<int64_t>(), 60);
    lastT = l["t"].get<double>();
    lastFrame = l["frame"].get<int64_t>();
  }
  std::vector<json> scenes = OfKind(lines, "scene");
  ASSERT_FALSE(scenes.empty());
  EXPECT_EQ(scenes[0]["name"], "Main");
  EXPECT_EQ(scenes[0]["index"], 0);
  EXPECT_EQ(scenes[0]["frame"], 0);
}

// With a step of 0.25 s the frame is the time divided by 0.25: 0.5 falls on frame 2, 1 on frame 4
// and 1.5 on frame 6. The line at 1.75 would need frame 7, after the quit. The step is an exact
// binary fraction, so adding it up brings no rounding that could move a command to a neighbouring
// frame.
TEST(Runner, ScriptCommandsRunAtTheirTimeOnTheRunnersClock) {
  TempDir dir;
  std::string script = dir.Write("s.txt",
                                 "0 store set Before int 1\n"
                                 "0.5 store set Half string \"a \\\"b\\\" c\"\n"
                                 "1 store set One float 0.25\n"
                                 "1.5 quit\n"
                                 "1.75 store set Never int 1\n");
  Result r = RunGame({"--headless", "--seconds", "3", "--dt", "0.25", "--script", script, "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The script's own writes, whatever the game stores besides.
  std::vector<json> stores;
  for (const json& l : OfKind(Lines(r.out), "store"))
    if (l["key"] == "Before" || l["key"] == "Half" || l["key"] == "One" || l["key"] == "Never") stores.push_back(l);
  // Three of the four keys: Never is let through the filter on purpose, so that a write after the
  // quit would make this four.
  ASSERT_EQ(stores.size(), 3u) << r.out;
  EXPECT_EQ(stores[0]["key"], "Before");
  EXPECT_EQ(stores[0]["frame"], 0) << "settings at time 0 hold before the scene starts";
  EXPECT_EQ(stores[1]["key"], "Half");
  // The quotes are escaped twice, once for C++ and once for the script, so the stored value has
  // plain quotes and no backslashes.
  EXPECT_EQ(stores[1]["value"], "a \"b\" c");
  EXPECT_EQ(stores[1]["frame"], 2);
  EXPECT_DOUBLE_EQ(stores[1]["t"].get<double>(), 0.5);
  EXPECT_EQ(stores[2]["key"], "One");
  EXPECT_EQ(stores[2]["frame"], 4);
  EXPECT_EQ(stores[2]["type"], "float");
  for (const json& l : Lines(r.out)) EXPECT_LE(l["frame"].get<int64_t>(), 6) << "quit at 1.5 s ends the run";
}

// The times in the file run 1, 0.5, 1, 0.5, so the lines must be put in order of time while those
// of equal time keep their order in the file. A sort that is not stable could swap Early and
// EarlyToo.
TEST(Runner, ScriptLinesRunByTimeAndThoseOfOneTimeAsWritten) {
  TempDir dir;
  std::string script = dir.Write("s.txt",
                                 "1 store set Late int 1\n"
                                 "0.5 store set Early int 1\n"
                                 "1 store set LateToo int 1\n"
                                 "0.5 store set EarlyToo int 1\n");
  Result r = RunGame({"--headless", "--seconds", "1.5", "--dt", "0.25", "--script", script, "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> keys;
  std::vector<int64_t> frames;
  for (const json& l : OfKind(Lines(r.out), "store"))
    if (l["key"] == "Late" || l["key"] == "Early" || l["key"] == "LateToo" || l["key"] == "EarlyToo") {
      keys.push_back(l["key"]);
      frames.push_back(l["frame"]);
    }
  EXPECT_EQ(keys, (std::vector<std::string>{"Early", "EarlyToo", "Late", "LateToo"}));
  // 0.5 s and 1 s in steps of 0.25 s.
  EXPECT_EQ(frames, (std::vector<int64_t>{2, 2, 4, 4}));
}

// A script that names a missing object does not stop the run: the status stays 0 and the trace is
// where to look for it.
TEST(Runner, ClickAndTypeOnAMissingObjectAreWarningsInTheTrace) {
  TempDir dir;
  std::string script = dir.Write("s.txt", "0.1 click NoSuchButton\n0.2 type NoSuchField \"x\"\n");
  Result r = RunGame({"--headless", "--seconds", "0.5", "--script", script, "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Gathers the warnings of the whole run and compares them as an exact list, so a new warning
  // from the game itself within this half second would fail the test as well.
  std::vector<std::string> warnings;
  for (const json& l : OfKind(Lines(r.out), "log"))
    if (l["level"] == "warning") warnings.push_back(l["message"]);
  EXPECT_EQ(warnings, (std::vector<std::string>{"script line 1: no object named NoSuchButton to click",
                                                "script line 2: no object named NoSuchField to type into"}));
}

TEST(Runner, SameSeedAndScriptGiveTheSameTraceByteForByte) {
  TempDir dir;
  std::string script = dir.Write("s.txt",
                                 "0 store set GameCash int 500\n"
                                 "0 ad rewarded skip\n"
                                 "0 net offline\n"
                                 "0.5 timescale 0\n"
                                 "1 timescale 1\n"
                                 "1.2 store set UserName string \"Zoë 👊\"\n");
  std::vector<std::string> args = {"--headless", "--seed", "7", "--seconds", "2", "--script", script, "--trace"};
  // The shared arguments end in "--trace", which still needs its value: a gets stdout and b a
  // file.
  auto a = args, b = args;
  a.push_back("-");
  b.push_back(dir.File("trace.jsonl"));
  Result first = RunGame(a), second = RunGame(a), toFile = RunGame(b);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  // Without this, two empty traces would pass as equal.
  EXPECT_FALSE(first.out.empty());
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(ReadFile(dir.File("trace.jsonl")), first.out);
  EXPECT_TRUE(toFile.out.empty());
}

// The apostrophe in the name is there because it would end a quoted string in SQL if the value
// were pasted into a statement.
TEST(Runner, ProfileFileKeepsTheWritesOfTheScript) {
  TempDir dir;
  std::string profile = dir.File("profile.db");
  // Keys of the test's own: the game writes its keys by itself as it starts.
  std::string script = dir.Write("s.txt", "0.1 store set TestCash int 77\n0.2 store set TestName string \"it's me\"\n");
  Result r = RunGame({"--headless", "--seconds", "0.5", "--profile", profile, "--script", script});
  ASSERT_EQ(r.status, 0) << r.err;
  // The store is opened after RunGame has returned with the exit status. A profile that is still
  // held by a game is refused.
  auto open = pf::OpenSqliteStore(profile);
  ASSERT_TRUE(open.store) << open.error;
  auto cash = open.store->Read("TestCash");
  ASSERT_TRUE(cash);
  EXPECT_EQ(cash->i, 77);
  auto name = open.store->Read("TestName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->s, "it's me");
}

TEST(Runner, AProfileInUseByAnotherGameIsRefusedClearly) {
  TempDir dir;
  std::string profile = dir.File("profile.db");
  // Keep this alive until the run below is over: it is what holds the profile, and letting it go
  // earlier would let the game start.
  auto held = pf::OpenSqliteStore(profile);
  ASSERT_TRUE(held.store) << held.error;
  Result r = RunGame({"--headless", "--seconds", "0.1", "--profile", profile, "--trace", "-"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(profile), std::string::npos) << r.err;
  // Looks for scene events rather than an empty trace, so other lines may be there.
  EXPECT_TRUE(OfKind(Lines(r.out), "scene").empty()) << "the game did not start";
}

TEST(Runner, ACorruptProfileIsMovedAsideAndSaidOnceInTheLog) {
  TempDir dir;
  std::string profile = dir.Write("profile.db", "garbage, not a profile");
  Result r = RunGame({"--headless", "--seconds", "0.5", "--profile", profile, "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  int said = 0;
  std::string aside;
  for (const json& l : OfKind(Lines(r.out), "log")) {
    std::string m = l.value("message", "");
    if (m.find("fresh profile") != std::string::npos) {
      ++said;
      EXPECT_EQ(l["level"], "warning");
    }
  }
  EXPECT_EQ(said, 1) << r.out;
  int kept = 0;
  // The name of the kept file goes on after "unreadable-", so it is found by its beginning. The
  // old bytes must survive unchanged, and exactly one copy may exist.
  for (auto& e : fs::directory_iterator(dir.path))
    if (e.path().filename().string().find("profile.db.unreadable-") == 0) {
      ++kept;
      EXPECT_EQ(ReadFile(e.path().string()), "garbage, not a profile");
    }
  EXPECT_EQ(kept, 1);
  // The fresh profile is a good one: a second run finds nothing to move.
  Result again = RunGame({"--headless", "--seconds", "0.1", "--profile", profile, "--trace", "-"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("fresh profile"), std::string::npos);
}

TEST(Runner, TheNoticeOfAProfileKeptAsideIsSaidInThePlayersLanguageAndLoggedInEnglish) {
  TempDir dir;
  const std::string profile = dir.Write("profile.db", "garbage, not a profile");
  pf::World w;
  std::string error;
  runner::ProfileNotice notice;
  ASSERT_TRUE(runner::OpenProfile(w, profile, error, nullptr, &notice)) << error;
  ASSERT_FALSE(notice.empty());
  // The logged words start in lower case and have no full stop. The screen's English is the same
  // sentence with a capital T and a full stop, which is how the next check builds it from these
  // words.
  EXPECT_EQ(notice.words.find("the profile could not be read; it was kept as " + profile + ".unreadable-"), 0u) << notice.words;
  // The screen's words: English as the window showed them before, and each language's own.
  EXPECT_EQ(pf::Say(nullptr, notice.message), "T" + notice.words.substr(1) + ".");
  w.language().SetFolder(DIALBRAWL_TEST_LOCALE_DIR);
  // "could not" is part of the English sentence, so finding it here would mean the text was left
  // untranslated. The first argument of the message is the place where the profile was kept, and
  // it must appear in each translation.
  for (const char* code : {"es", "ja", "ar"}) {
    w.language().Use(w, code);
    const std::string said = w.language().Say(notice.message);
    EXPECT_EQ(said.find("could not"), std::string::npos) << code << ": " << said;
    EXPECT_NE(said.find(notice.message.args.at(0)), std::string::npos) << code << ": where it was kept, " << said;
  }
}

// Calls RunHeadless three times in one process, so a run must not leave behind anything that
// breaks the next. The last two pass a null trace and an empty script, which are both accepted.
TEST(Runner, InProcessRunWithAMemoryProfile) {
  app::RunOptions o;
  o.seconds = 0.5;
  app::ParsedScript script = app::ParseScript("0.1 store set K int 3\n");
  ASSERT_TRUE(script.ok());
  std::ostringstream trace;
  std::string error;
  EXPECT_EQ(app::RunHeadless(o, script, &trace, error), 0) << error;
  EXPECT_NE(trace.str().find("\"kind\":\"store\""), std::string::npos) << trace.str();
  // The scene is text that may hold a name or a build index, as with "1" below. The options are
  // reused, so these runs also last 0.5 s.
  o.scene = "Multiplayer";
  EXPECT_EQ(app::RunHeadless(o, {}, nullptr, error), 0) << error;
  o.scene = "1";
  EXPECT_EQ(app::RunHeadless(o, {}, nullptr, error), 0) << error;
}

// RunHeadless checks the clock itself, so a caller that skips the command line gets the same
// status 2.
TEST(Runner, InProcessRunRefusesAClockOutOfBounds) {
  struct Case {
    double dt, seconds;
  };
  // Rows with a good step and a bad length are held to the same words, so the error must name the
  // range of the step even when the length is at fault.
  const Case cases[] = {{1e-300, 1}, {0, 1}, {2, 1}, {1.0 / 60, 1e17}, {1.0 / 60, -1}, {NAN, 1}, {1.0 / 60, NAN}};
  for (const Case& c : cases) {
    // to_string prints six decimals, so 1e-300 shows as 0.000000 and the first two rows carry the
    // same label.
    SCOPED_TRACE(std::to_string(c.dt) + " " + std::to_string(c.seconds));
    app::RunOptions o;
    o.dt = c.dt;
    o.seconds = c.seconds;
    std::string error;
    EXPECT_EQ(app::RunHeadless(o, {}, nullptr, error), 2);
    EXPECT_NE(error.find("0.001 to 1"), std::string::npos) << error;
  }
}

TEST(Runner, OpenProfileOfMemoryAndOfAnUnusablePath) {
  pf::World w;
  std::string error;
  EXPECT_TRUE(runner::OpenProfile(w, ":memory:", error));
  TempDir dir;
  // A plain file where the path needs a folder: nothing can be created beneath it, whatever rights
  // the user running the tests has.
  std::string blocker = dir.Write("file", "x");
  EXPECT_FALSE(runner::OpenProfile(w, blocker + "/sub/profile.db", error));
  EXPECT_FALSE(error.empty());
}
