// The replay format: what a recording writes reads back as the same commands; a malformed,
// cut-short or foreign replay is refused with its line number before anything runs.
#include "runner/replay.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/world.h"

namespace {

using K = runner::ScriptCommand::Kind;

const std::string kHead = "# dialbrawl replay 1 build 0.1.0\nseed 42\n";

runner::ParsedReplay Parse(const std::string& text) { return runner::ParseReplay(text, "0.1.0"); }

// One text holds header settings, commands, a comment and a trailing blank line. Frames 2 to 8
// have no step line of their own, which is legal: a step is written only where it changes.
TEST(Replay, AWholeReplayReadsItsHeaderAndFrames) {
  runner::ParsedReplay r = Parse(
      "# dialbrawl replay 1 build 0.1.0\nseed 18446744073709551615\nscene 1\ndev on\nprofile file\n"
      "f0 store set UserName string \"Mira\"\nf1 step 0.016667\nf1 check 0badf00d\nf3 tap NameConfirm\n"
      "f3 type NameField \"A \\\"b\\\"\"\nf4 key down Space\nf4 settings\nf9 step 0.02\nf9 ad ended complete\n"
      "f10 rating rate \"https://store\"\nf10 rating never\nf11 net offline\n# a comment\nf12 end\n\n");
  ASSERT_TRUE(r.ok()) << r.script.error;
  // This is the largest 64-bit unsigned value. Reading it through a signed integer or a double
  // would change it.
  EXPECT_EQ(r.seed, 18446744073709551615ull);
  EXPECT_EQ(r.scene, 1);
  EXPECT_TRUE(r.dev);
  EXPECT_TRUE(r.profileFile);
  EXPECT_TRUE(r.sameBuild);
  // The count comes from the end line, f12, even though the last command before it belongs to
  // frame 11.
  EXPECT_EQ(r.frames, 12);
  // Header lines, the comment and the blank line yield no command, while the end line does. The
  // list therefore has 13 entries, and the indices used below count along it: 3 is the tap, 4 the
  // typed text, 7 the second step and 9 the first rating.
  const K kinds[] = {K::StoreSet, K::Step,    K::Check,   K::Tap,    K::Type,   K::KeyDown,
                     K::Settings, K::Step,    K::AdEnded, K::Rating, K::Rating, K::Net, K::End};
  ASSERT_EQ(r.script.commands.size(), std::size(kinds));
  for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(r.script.commands[i].kind, kinds[i]) << i;
  EXPECT_EQ(r.script.commands[3].frame, 3);
  EXPECT_EQ(r.script.commands[4].args[0].AsString(), "A \"b\"");
  EXPECT_DOUBLE_EQ(r.script.commands[7].t, 0.02);
  EXPECT_EQ(r.script.commands[9].args[0].AsString(), "https://store");
}

// 86400000 equals the frame limit and is accepted, while the table of bad replays refuses
// 86400001. The text also ends without a newline, which is tolerated here because the end line
// itself is complete.
TEST(Replay, TheLastFrameOfADayAndAnEndLineWithoutItsNewlineAreRead) {
  runner::ParsedReplay r = Parse(kHead + "f1 step 0.001\nf86400000 end");
  ASSERT_TRUE(r.ok()) << r.script.error;
  EXPECT_EQ(r.frames, runner::kMaxReplayFrames);
}

// A different build is no reason to refuse a replay. The parser keeps the build named in the file
// and clears sameBuild, leaving the decision to the caller.
TEST(Replay, AnotherBuildIsReadButNoted) {
  runner::ParsedReplay r = runner::ParseReplay(kHead + "f1 step 0.1\nf1 end\n", "0.2.0");
  ASSERT_TRUE(r.ok()) << r.script.error;
  EXPECT_FALSE(r.sameBuild);
  EXPECT_EQ(r.build, "0.1.0");
}

// Each text is broken in one place, and the message must name that line. For a replay that simply
// stops after its head, the line named is 3, one past the last line written.
TEST(Replay, BadReplaysSayTheirLineAndWhatIsWrong) {
  struct Case {
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"", "line 1: not a replay of this game"},
      {"0 click main\n", "line 1: not a replay of this game"},
      {"{\"kind\":\"scene\"}\n", "line 1: not a replay of this game"},
      {"# dialbrawl replay 2 build 0.1.0\nseed 1\nf1 step 0.1\nf1 end\n", "line 1: a replay in format \"2\"; this build reads format 1"},
      {"# dialbrawl replay 1\nseed 1\n", "line 1: the version line names no build"},
      {"# dialbrawl replay 1 build 0.1.0\nf1 step 0.1\nf1 end\n", "line 2: the seed must come before the first frame"},
      {kHead + "seed -1\n", "line 3: usage: seed N"},
      {kHead + "scene x\n", "line 3: usage: scene INDEX"},
      {kHead + "dev maybe\n", "line 3: usage: dev on|off"},
      {kHead + "pack 12ab\n", "line 3: usage: pack HASH (16 hex digits)"},
      {kHead + "f1 step 0.1\nseed 2\n", "line 4: the line must start with a frame"},
      {kHead + "1 click main\n", "line 3: the line must start with a frame"},
      {kHead + "fx click main\n", "line 3: the line must start with a frame"},
      {kHead + "f1 click main\n", "line 3: the step of frame 1 must come first"},
      {kHead + "f2 step 0.1\n", "line 3: the step of frame 1 must come first"},
      {kHead + "f0 step 0.1\n", "line 3: the first frame is f1"},
      {kHead + "f0 click main\n", "line 3: before the first frame a replay only sets"},
      {kHead + "f1 step 0.1\nf1 step 0.2\n", "line 4: frame 1 has a second step"},
      {kHead + "f1 step 2\n", "line 3: usage: fN step SECONDS (0 to 1)"},
      {kHead + "f1 step -0.1\n", "line 3: usage: fN step SECONDS (0 to 1)"},
      {kHead + "f1 step 0.1\nf5 tap A\nf4 tap B\n", "line 5: frame 4 comes after frame 5"},
      {kHead + "f1 step 0.1\nf1\n", "line 4: a command must follow the frame"},
      {kHead + "f1 step 0.1\nf1 tap\n", "line 4: usage: fN tap OBJECT"},
      {kHead + "f1 step 0.1\nf1 ad rewarded complete\n", "line 4: usage: fN ad ended complete|skip"},
      {kHead + "f1 step 0.1\nf1 rating rate\n", "line 4: usage: fN rating rate \"ADDRESS\"|later|never"},
      {kHead + "f1 step 0.1\nf1 check xyz\n", "line 4: usage: fN check HASH (8 hex digits)"},
      {kHead + "f1 step 0.1\nf1 warp 9\n", "line 4: unknown command \"warp\""},
      {kHead + "f1 step 0.1\nf1 type Name \"open\n", "line 4: a string has no closing quote"},
      {kHead + "f1 step 0.1\nf1 end\nf2 tap A\n", "line 5: nothing may follow the end line"},
      // Cut short: a crash writes the end line too, so only a broken copy lacks it.
      {kHead + "f1 step 0.1\nf2 tap NameCon", "line 4: the replay stops without its end line"},
      {kHead, "line 3: the replay stops without its end line"},
      // Cut in the middle of a line: what is left of it is no command, and the file is why.
      {kHead + "f1 step 0.1\nf2 ch", "line 4: the replay is cut short in this line, which has no newline (unknown command \"ch\")"},
      {kHead + "f1 step 0.1\nf2 type Name \"Mi", "line 4: the replay is cut short in this line"},
      {kHead + "f1 step 0.1\nf2", "line 4: the replay is cut short in this line"},
      {kHead + "f1 step 0.1\nf12 tap A\nf1", "line 5: the replay is cut short in this line"},
      // A day of play at most: a month of empty frames is refused before one is played.
      {kHead + "f1 step 0.1\nf999999999999 end\n", "line 4: frame 999999999999 is beyond a day of play: a replay has at most 86400000 frames"},
      {kHead + "f1 step 0.1\nf86400001 tap A\nf86400001 end\n", "line 4: frame 86400001 is beyond a day of play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    runner::ParsedReplay r = Parse(c.text);
    EXPECT_FALSE(r.ok());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The message may run on after the expected words, but the line number has to come first.
    EXPECT_EQ(r.script.error.rfind(c.says, 0), 0u) << r.script.error;
    // A refused replay hands over no commands at all, not even those read before the bad line, so
    // a caller cannot play half of it.
    EXPECT_TRUE(r.script.commands.empty());
  }
}

// What the recorder writes, the parser reads back as the same frames, steps and commands.
TEST(Replay, ARecordingReadsBackAsTheSameCommandsAndExactSteps) {
  pf::World world(5);
  runner::ReplayRecorder rec;
  // The pack hash has 16 hex digits, the length the parser insists on.
  rec.Start(5, 0, false, false, "00112233445566ff");
  runner::ScriptCommand store;
  store.kind = K::StoreSet;
  store.target = "Volume";
  store.handler = "float";
  // 0.1 has no exact binary form, so the written text must carry enough digits to give back the
  // same float, which is compared for equality further down.
  store.args.push_back(pf::Value(0.1f));
  // Recorded before any frame has run, so the command belongs to frame 0, where a replay may only
  // set things up.
  rec.Record(world, store);
  // The values cover different risks: 1/60 has no finite decimal form, its repetition must not be
  // written twice, 0.000017 is very small, and 0 is the lowest step allowed. Six entries make a
  // replay of six frames.
  const double steps[] = {1.0 / 60.0, 1.0 / 60.0, 0.016667, 0.000017, 0.1, 0};
  for (size_t i = 0; i < std::size(steps); ++i) {
    // Frames count from 1 while i counts from 0. The step is recorded before the world advances,
    // so its line comes ahead of the commands of that frame, as the parser demands.
    rec.Step(static_cast<int64_t>(i) + 1, steps[i]);
    world.Frame(steps[i]);
    // The world has just finished its third frame here, so these commands must be written under
    // f3.
    if (i == 2) {
      rec.Record(world, K::Tap, "TapArea");
      rec.Record(world, K::KeyDown, "Space");
      runner::ScriptCommand typed;
      typed.kind = K::Type;
      typed.target = "NameField";
      // Accented letters, quotes and a backslash in one string put the writer's escaping and the
      // parser's unescaping to the test together.
      typed.args.push_back(pf::Value(std::string("Zoë \"2\" \\")));
      rec.Record(world, typed);
    }
  }
  const std::string text = rec.Finished();
  // Only changes of the step are written.
  EXPECT_EQ(text.find("f2 step"), std::string::npos) << text;
  EXPECT_NE(text.find("f3 step 0.016667\n"), std::string::npos) << text;
  EXPECT_NE(text.find("f4 step 0.000017\n"), std::string::npos) << text;
  runner::ParsedReplay r = Parse(text);
  ASSERT_TRUE(r.ok()) << r.script.error << "\n" << text;
  EXPECT_EQ(r.seed, 5u);
  EXPECT_EQ(r.pack, "00112233445566ff");
  EXPECT_EQ(r.frames, 6);
  runner::ReplayPlayer player;
  player.Play(r);
  // Frame 2 has no step line, so the player has to carry the step of frame 1 forward. The
  // comparison is exact, with no tolerance, because small differences in step would add up over a
  // long replay.
  for (size_t i = 0; i < std::size(steps); ++i) EXPECT_EQ(player.StepOf(static_cast<int64_t>(i) + 1), steps[i]) << i;
  const auto& c = r.script.commands;
  ASSERT_GE(c.size(), 1u);
  EXPECT_EQ(c[0].frame, 0);
  EXPECT_EQ(c[0].args[0].AsFloat(), 0.1f);
  bool typed = false;
  // The typed text is searched for by kind, so the test does not depend on what else the recorder
  // writes around it. The flag makes sure the loop met it at all; without it a missing command
  // would pass unnoticed.
  for (const auto& cmd : c)
    if (cmd.kind == K::Type) {
      typed = true;
      EXPECT_EQ(cmd.frame, 3);
      EXPECT_EQ(cmd.args[0].AsString(), "Zoë \"2\" \\");
    }
  EXPECT_TRUE(typed) << text;
}

}  // namespace
