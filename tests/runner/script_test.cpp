// The script format of every front-end: a table of good lines and one of bad lines, and the
// bounds on the files scripts and replays are read from.
#include "runner/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/handlers.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "runner/replay.h"
#include "runner/script_player.h"
#include "support/run_game.h"

namespace {

using K = runner::ScriptCommand::Kind;

// A behaviour whose handlers the script may call.
class ScriptProbe : public pf::Component {
  PF_COMPONENT(ScriptProbe)
 public:
  // The handlers do nothing, as parsing looks only at their names and parameter types. Between
  // them they cover no argument, an int with a float, a string and a bool.
  void Go() {}
  void Hit(int, float) {}
  void Name(std::string) {}
  void Flag(bool) {}
  // The table is a static inside the function, built on first use. The registration below runs
  // during static initialisation and can therefore ask for it without depending on the order in
  // which globals are constructed.
  static const pf::HandlerTable& Table() {
    static const pf::HandlerTable t = [] {
      pf::HandlerTable h;
      h.Add("Go", &ScriptProbe::Go);
      h.Add("Hit", &ScriptProbe::Hit);
      h.Add("Name", &ScriptProbe::Name);
      h.Add("Flag", &ScriptProbe::Flag);
      return h;
    }();
    return t;
  }
  const pf::HandlerTable* Handlers() const override { return &Table(); }
};

// The constructor of the global object registers the table before main starts, and so before a
// test parses its first call. Without it each call line here would be refused for naming an
// unknown behaviour.
struct Registered {
  Registered() { pf::HandlerRegistry::Register(ScriptProbe::kTypeName, &ScriptProbe::Table()); }
} registered;

// Parses a line that is meant to be good and returns its single command. The expectations report a
// failure but do not stop the test, so an empty result is answered with a default command and the
// first element is not touched.
runner::ScriptCommand ParseOne(const std::string& line) {
  runner::ParsedScript s = runner::ParseScript(line);
  EXPECT_TRUE(s.ok()) << line << " -> " << s.error;
  EXPECT_EQ(s.commands.size(), 1u) << line;
  return s.commands.empty() ? runner::ScriptCommand{} : s.commands[0];
}

}  // namespace

TEST(Script, GoodLines) {
  // The args member is the number of values, not the values; those are checked in the next test.
  // The handler field has more than one use: it holds the method of a call, the type of a store
  // set and the answer of an ad.
  struct Case {
    const char* line;
    double t;
    K kind;
    const char* target;
    const char* handler;
    size_t args;
  };
  // The rows include the edges of what is accepted: the smallest 32-bit int, floats close to the
  // limits, time scales 0 and 100, and the last second of a day. An int literal may stand for a
  // float parameter, as in Hit -3 2. Tabs and a trailing carriage return count as blanks, and 1e1
  // is a valid way to write 10.
  const Case cases[] = {
      {"0 call ScriptProbe.Go", 0, K::Call, "ScriptProbe", "Go", 0},
      {"1.5 call ScriptProbe.Hit 3 2.5", 1.5, K::Call, "ScriptProbe", "Hit", 2},
      {"1.5 call ScriptProbe.Hit -3 2", 1.5, K::Call, "ScriptProbe", "Hit", 2},
      {"2 call ScriptProbe.Name \"a b \\\"c\\\" \\\\\"", 2, K::Call, "ScriptProbe", "Name", 1},
      {"2 call ScriptProbe.Flag true", 2, K::Call, "ScriptProbe", "Flag", 1},
      {"3 click Play", 3, K::Click, "Play", "", 0},
      {"3 type NameField \"Zoë the 2nd\"", 3, K::Type, "NameField", "", 1},
      {"4 key down Space", 4, K::KeyDown, "Space", "", 0},
      {"4 key up a", 4, K::KeyUp, "a", "", 0},
      {"5 store set GameCash int 100", 5, K::StoreSet, "GameCash", "int", 1},
      {"5 store set GameCash int -2147483648", 5, K::StoreSet, "GameCash", "int", 1},
      {"5 store set Volume float 0.5", 5, K::StoreSet, "Volume", "float", 1},
      {"5 store set UserName string \"Two Words\"", 5, K::StoreSet, "UserName", "string", 1},
      {"5 store set UserName string One", 5, K::StoreSet, "UserName", "string", 1},
      {"6 ad rewarded complete", 6, K::Ad, "", "complete", 0},
      {"6 ad rewarded skip", 6, K::Ad, "", "skip", 0},
      {"6 ad rewarded none", 6, K::Ad, "", "none", 0},
      {"7 net online", 7, K::Net, "", "", 1},
      {"7 net offline", 7, K::Net, "", "", 1},
      {"8 timescale 0", 8, K::TimeScale, "", "", 1},
      {"8 timescale 1.5", 8, K::TimeScale, "", "", 1},
      {"8 timescale 100", 8, K::TimeScale, "", "", 1},
      {"5 store set Volume float -3.4e38", 5, K::StoreSet, "Volume", "float", 1},
      {"1 call ScriptProbe.Hit 3 3.4e38", 1, K::Call, "ScriptProbe", "Hit", 2},
      {"9 quit", 9, K::Quit, "", "", 0},
      {"  10   click   X   # a comment", 10, K::Click, "X", "", 0},
      {"\t11\tclick\tX\r", 11, K::Click, "X", "", 0},
      {"1e1 click X", 10, K::Click, "X", "", 0},
      // The last moment of a day of play, and the nearest to 0 a time and a float may be.
      {"86400 quit", 86400, K::Quit, "", "", 0},
      {"0.000001 click X", 0.000001, K::Click, "X", "", 0},
      {"5 store set Volume float 1.2e-38", 5, K::StoreSet, "Volume", "float", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    runner::ScriptCommand cmd = ParseOne(c.line);
    EXPECT_DOUBLE_EQ(cmd.t, c.t);
    EXPECT_EQ(cmd.kind, c.kind);
    EXPECT_EQ(cmd.target, c.target);
    EXPECT_EQ(cmd.handler, c.handler);
    EXPECT_EQ(cmd.args.size(), c.args);
    EXPECT_EQ(cmd.line, 1);
  }
}

TEST(Script, ValuesOfGoodLines) {
  runner::ScriptCommand hit = ParseOne("1 call ScriptProbe.Hit 3 2.5");
  ASSERT_EQ(hit.args.size(), 2u);
  // The literal 3 stays an int because the handler's first parameter is one, while 2.5 becomes a
  // float.
  EXPECT_TRUE(hit.args[0].IsInt());
  EXPECT_EQ(hit.args[0].AsInt(), 3);
  EXPECT_TRUE(hit.args[1].IsFloat());
  EXPECT_FLOAT_EQ(hit.args[1].AsFloat(), 2.5f);
  // Through the C++ literal the script line reads "a b \"c\" \\" with its quotes. Unescaping
  // leaves two plain quotes around c and one backslash at the end.
  runner::ScriptCommand name = ParseOne("2 call ScriptProbe.Name \"a b \\\"c\\\" \\\\\"");
  EXPECT_EQ(name.args[0].AsString(), "a b \"c\" \\");
  // A hash inside quotes is part of the text. Only outside a string does it start a comment.
  runner::ScriptCommand type = ParseOne("3 type NameField \"Zoë # not a comment\"");
  EXPECT_EQ(type.args[0].AsString(), "Zoë # not a comment");
  // An empty pair of quotes is still an argument, an empty one, and must not be taken for a
  // missing value.
  runner::ScriptCommand text = ParseOne("5 store set UserName string \"\"");
  EXPECT_EQ(text.args[0].AsString(), "");
  runner::ScriptCommand num = ParseOne("5 store set Cash int 42");
  EXPECT_EQ(num.args[0].AsInt(), 42);
  runner::ScriptCommand f = ParseOne("5 store set Vol float 0.25");
  EXPECT_FLOAT_EQ(f.args[0].AsFloat(), 0.25f);
  EXPECT_TRUE(ParseOne("7 net online").args[0].AsBool());
  EXPECT_FALSE(ParseOne("7 net offline").args[0].AsBool());
  EXPECT_FLOAT_EQ(ParseOne("8 timescale 0.5").args[0].AsFloat(), 0.5f);
  // The check is on the type and not the value: false has to arrive as a bool, not as the word or
  // as 0.
  EXPECT_TRUE(ParseOne("2 call ScriptProbe.Flag false").args[0].IsBool());
}

TEST(Script, BlankLinesAndCommentsAreSkippedAndLinesNumbered) {
  runner::ParsedScript s = runner::ParseScript("# a script\n\n   \n0 click A\r\n# more\n1 quit");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.commands.size(), 2u);
  EXPECT_EQ(s.commands[0].line, 4);
  EXPECT_EQ(s.commands[1].line, 6);
  // A script without a single command is valid, not an error.
  EXPECT_TRUE(runner::ParseScript("").ok());
  EXPECT_TRUE(runner::ParseScript("\n\n").commands.empty());
}

// Each bad line is set among good ones, so the test shows both that the error is found and that it
// is pinned to the right place.
TEST(Script, BadLinesSayTheirNumberAndWhatIsWrong) {
  struct Case {
    const char* line;
    const char* says;
  };
  // The rows go from the time, through the command and its arguments, to the limits on numbers. A
  // float argument has two bounds: 1e39 is too large for a float and would turn into infinity, and
  // 1e-50 is too small and would turn into 0. Both are refused and not rounded, and so are
  // hexadecimal forms such as 0x10.
  const Case cases[] = {
      {"click X", "must start with a time"},
      {"-1 click X", "must start with a time"},
      {"abc click X", "must start with a time"},
      {"nan click X", "must start with a time"},
      {"inf click X", "must start with a time"},
      {"\"1\" click X", "must start with a time"},
      {"5", "a command must follow the time"},
      {"5 dance", "unknown command \"dance\""},
      {"5 call", "usage: T call TYPE.HANDLER"},
      {"5 call NoDot", "TYPE.HANDLER"},
      {"5 call .Go", "TYPE.HANDLER"},
      {"5 call ScriptProbe.", "TYPE.HANDLER"},
      {"5 call Nobody.Go", "no behaviour named Nobody"},
      {"5 call ScriptProbe.Nope", "ScriptProbe has no handler Nope"},
      {"5 call ScriptProbe.Go 1", "takes 0 argument"},
      {"5 call ScriptProbe.Hit 1", "takes 2 argument"},
      {"5 call ScriptProbe.Hit 1 x", "argument \"x\" is not"},
      {"5 call ScriptProbe.Hit \"one\" 2", "argument 1"},
      {"5 call ScriptProbe.Hit 1 true", "argument 2"},
      {"5 call ScriptProbe.Name 5", "argument 1"},
      {"5 call ScriptProbe.Flag 1", "argument 1"},
      {"5 click", "usage: T click OBJECT"},
      {"5 click A B", "usage: T click OBJECT"},
      {"5 type X unquoted", "usage: T type OBJECT \"TEXT\""},
      {"5 type X", "usage: T type OBJECT \"TEXT\""},
      {"5 key sideways A", "key takes down or up"},
      {"5 key down F13", "unknown key F13"},
      {"5 key down", "usage: T key down|up KEY"},
      {"5 store set K int 1.5", "is not a 32-bit int"},
      {"5 store set K int 9999999999", "is not a 32-bit int"},
      {"5 store set K int \"3\"", "is not a 32-bit int"},
      {"5 store set K float abc", "is not a float"},
      // Beyond float's range a number would become infinity on the way in.
      {"5 store set K float 1e39", "is not a float from -3.4e38 to 3.4e38"},
      {"5 store set K float -1e39", "is not a float from -3.4e38 to 3.4e38"},
      {"5 store set K float nan", "is not a float from -3.4e38 to 3.4e38"},
      {"5 store set K float inf", "is not a float from -3.4e38 to 3.4e38"},
      {"5 call ScriptProbe.Hit 1 1e39", "argument \"1e39\" is outside the float range, -3.4e38 to 3.4e38"},
      {"5 call ScriptProbe.Hit 1 -1e39", "argument \"-1e39\" is outside the float range, -3.4e38 to 3.4e38"},
      {"5 call ScriptProbe.Hit 1 nan", "argument \"nan\" is not an int, a float"},
      {"5 timescale 1e39", "usage: T timescale X (X from 0 to 100)"},
      {"5 timescale 100.5", "usage: T timescale X (X from 0 to 100)"},
      {"5 timescale nan", "usage: T timescale X (X from 0 to 100)"},
      {"5 store set K bool 1", "store type must be int, float or string"},
      {"5 store get K int 1", "usage: T store set KEY"},
      {"5 store set K int", "usage: T store set KEY"},
      {"5 ad rewarded maybe", "ad rewarded takes complete, skip or none"},
      {"5 ad banner complete", "usage: T ad rewarded"},
      {"5 net sometimes", "net takes online or offline"},
      {"5 net", "usage: T net online|offline"},
      {"5 timescale -1", "usage: T timescale X"},
      {"5 timescale", "usage: T timescale X"},
      {"5 timescale fast", "usage: T timescale X"},
      {"5 quit now", "usage: T quit"},
      {"5 type X \"unterminated", "a string has no closing quote"},
      // Numbers are decimals, within a day, and none silently becomes 0 or another number.
      {"0x10 click X", "must start with a time"},
      {"+inf click X", "must start with a time"},
      {"86400.5 click X", "the time 86400.5 is beyond a day of play: a script runs from 0 to 86400 s"},
      {"1e300 click X", "is beyond a day of play"},
      {"1e-50 click X", "the time 1e-50 is nearer 0 than a microsecond"},
      {"5 store set K float 1e-50", "\"1e-50\" is nearer 0 than a float keeps (1.2e-38)"},
      {"5 store set K float -1e-40", "\"-1e-40\" is nearer 0 than a float keeps"},
      {"5 store set K float 0x1p3", "is not a float from -3.4e38 to 3.4e38"},
      {"5 call ScriptProbe.Hit 1 1e-50", "argument \"1e-50\" is nearer 0 than a float keeps"},
      {"5 call ScriptProbe.Hit 0x10 1", "argument \"0x10\" is not an int, a float"},
      {"5 timescale 1e-50", "the time scale 1e-50 is nearer 0 than a float keeps"},
      {"5 timescale 0x10", "usage: T timescale X (X from 0 to 100)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = std::string("# header\n\n0 click A\n") + c.line + "\n9 quit\n";
    runner::ParsedScript s = runner::ParseScript(text);
    // An assertion and not an expectation: once a bad line is accepted there is no message left to
    // compare, and the test ends there.
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error.rfind("line 4: ", 0), 0u) << s.error;
    // The expected words may stand anywhere in the message, since the line number has already been
    // checked at its start.
    EXPECT_NE(s.error.find(c.says), std::string::npos) << s.error;
  }
}

TEST(Script, TheFirstBadLineIsTheOneReported) {
  runner::ParsedScript s = runner::ParseScript("0 click A\n1 dance\n2 jump\n");
  EXPECT_EQ(s.error.rfind("line 2: ", 0), 0u) << s.error;
}

TEST(Script, TheCursorHandsOutCommandsByTimeAndThoseOfOneTimeAsWritten) {
  runner::ParsedScript s = runner::ParseScript(
      "1 click A\n"
      "0.5 click B\n"
      "1 click C\n"
      "0 store set K int 1\n"
      "0 click D\n"
      "0.5 quit\n"
      "0 store set L int 2\n");
  ASSERT_TRUE(s.ok()) << s.error;
  // One cursor serves the whole test and moves only forward. A command handed out once is not
  // handed out again, which is what the empty steps below check.
  runner::ScriptCursor cursor(s);
  std::vector<int> setup;
  for (const runner::ScriptCommand* c :
       cursor.TakeAtStart([](const runner::ScriptCommand& c) { return c.kind == K::StoreSet; }))
    setup.push_back(c->line);
  EXPECT_EQ(setup, (std::vector<int>{4, 7}));
  // The lines handed out at each clock, the settings taken at the start not again.
  const std::pair<double, std::vector<int>> steps[] = {
      {0, {5}},
      {0.25, {}},
      // A clock that is a sum of steps may fall a hair short of the time written.
      {0.5 - 1e-12, {2, 6}},
      {0.75, {}},
      {5, {1, 3}},
      {6, {}},
  };
  for (const auto& [clock, lines] : steps) {
    SCOPED_TRACE(clock);
    std::vector<int> got;
    while (const runner::ScriptCommand* c = cursor.NextDue(clock)) got.push_back(c->line);
    EXPECT_EQ(got, lines);
  }
  // A cursor without a script has nothing due, however late the clock is.
  runner::ScriptCursor none;
  EXPECT_EQ(none.NextDue(1e9), nullptr);
}

// `click` and `type` on objects that are missing or lack the part: said as warnings in the trace.
TEST(Script, ClickAndTypeOnWhatIsNotThereWarnInTheTrace) {
  pf::World w;
  std::ostringstream trace;
  // The trace is sent into a string so that the warnings can be read back as text.
  w.trace().SetSink(&trace);
  int clicks = 0;
  // The counter shows whether a click really reached the button, which a trace without warnings
  // would not prove by itself.
  w.CreateObject("Play").AddComponent<pf::Button>().AddListener([&] { ++clicks; });
  // The reference is kept so that the text typed can be read once the loop is done.
  auto& field = w.CreateObject("NameField").AddComponent<pf::InputField>();
  // This object exists but has neither a button nor an input, which separates "not found" from
  // "found without the part". Play and NameField each have one of the two parts and serve as the
  // wrong target for the other command.
  w.CreateObject("Plain");
  struct Case {
    const char* line;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"1 click Play", ""},
      {"1 type NameField \"Zoë\"", ""},
      {"1 click Nowhere", "script line 1: no object named Nowhere to click"},
      {"1 type Nowhere \"x\"", "script line 1: no object named Nowhere to type into"},
      {"1 click Plain", "script line 1: Plain has no button to click"},
      {"1 type Plain \"x\"", "script line 1: Plain has no text input to type into"},
      {"1 click NameField", "script line 1: NameField has no button to click"},
      {"1 type Play \"x\"", "script line 1: Play has no text input to type into"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Emptied before each row; otherwise a warning from an earlier row would satisfy or spoil the
    // next one.
    trace.str("");
    runner::ScriptCommand cmd = ParseOne(c.line);
    if (cmd.kind == K::Click) runner::ClickObject(w, cmd);
    else runner::TypeInto(w, cmd);
    // An empty string marks a row that should pass quietly, so the first character decides which
    // check applies.
    if (*c.warning) {
      // Level and message are matched as one piece of the JSON line, so the right words logged at
      // another level do not count.
      EXPECT_NE(trace.str().find("\"level\":\"warning\",\"message\":\"" + std::string(c.warning) + "\""),
                std::string::npos)
          << trace.str();
    } else {
      EXPECT_EQ(trace.str().find("warning"), std::string::npos) << trace.str();
    }
  }
  // Several rows try to click, but only the first names an object with a button, so the listener
  // must have run exactly once.
  EXPECT_EQ(clicks, 1);
  // The text is that of the one type command aimed at a real input; the rows aimed elsewhere must
  // not have altered it.
  EXPECT_EQ(field.text(), "Zoë");
}

// A script or a replay too large to be one is refused with what it is, without being read:
// a file that tells its size by its size (sparse ones here, so nothing of that size is
// written), a device that never ends by the limit.
TEST(ScriptFiles, FilesBeyondTheirLimitAreRefusedUnread) {
  gametest::TempDir dir;
  // Creates an empty file and then stretches it to the size asked for, and returns its path for
  // the table.
  auto sparse = [&](const std::string& name, std::uintmax_t bytes) {
    const std::string path = dir.Write(name, "");
    std::filesystem::resize_file(path, bytes);
    return path;
  };
  // Exactly 1 MB, that is 1048576 bytes, to be read with a limit of the same size. The limit is
  // inclusive: a file that just fills it is accepted.
  const std::string exact = dir.Write("exact.txt", std::string(size_t{1} << 20, '#'));
  struct Case {
    std::string path;
    size_t limit;
    const char* what;
    const char* says;  // empty: read whole
  };
  // The first file is one byte over its limit. The 3 GB size is shifted in a 64-bit type, because
  // 3221225472 does not fit a 32-bit int. The zero device has no useful size to ask for, so
  // reading has to stop by count. The directory and the missing file must give the plain "cannot
  // read" message and not one about size.
  const Case cases[] = {
      {sparse("huge.txt", runner::kMaxScriptBytes + 1), runner::kMaxScriptBytes, "script",
       ": the script is larger than 64 MB, the most a script may be; it is not read"},
      {sparse("3gb.replay", std::uintmax_t{3} << 30), runner::kMaxReplayBytes, "replay",
       ": the replay is larger than 256 MB, the most a replay may be"},
      {"/dev/zero", size_t{1} << 20, "script", "/dev/zero: the script is larger than 1 MB"},
      {exact, size_t{1} << 20, "script", ""},
      {dir.path.string(), size_t{1} << 20, "script", "cannot read the script"},
      {dir.File("missing.txt"), size_t{1} << 20, "replay", "cannot read the replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text, error;
    const bool read = runner::ReadBounded(c.path, c.limit, c.what, text, error);
    // Success is expected exactly where the row has no message, so one comparison covers both
    // outcomes.
    EXPECT_EQ(read, *c.says == 0) << error;
    // The one row that is read must come back whole, with neither a byte lost nor the text cut at
    // the limit.
    if (read) EXPECT_EQ(text.size(), size_t{1} << 20);
    else EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // What the command line reads goes through the same bounds.
  runner::ParsedScript script;
  std::string error;
  // The first two files of the table are used again, each one beyond the limit that the full
  // reader applies by itself. The message must still give the size, and not a parse error from the
  // contents.
  EXPECT_FALSE(runner::ReadScript(cases[0].path, script, error));
  EXPECT_NE(error.find("larger than 64 MB"), std::string::npos) << error;
  runner::ParsedReplay replay;
  EXPECT_FALSE(runner::ReadReplay(cases[1].path, replay, error));
  EXPECT_NE(error.find("larger than 256 MB"), std::string::npos) << error;
}
