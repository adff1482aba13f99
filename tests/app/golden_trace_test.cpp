// The golden trace: a scripted start of a match, played headless, hashed and compared
// with the pinned hash, so a change of behaviour or of the trace format cannot slip by.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/golden_trace.h"
#include "app/runner.h"
#include "runner/script_player.h"

namespace {

// The trace of the scripted first turns, played once per test process.
const std::string& GoldenRun() {
  static const std::string trace = [] {
    runner::ParsedScript script;
    std::string error;
    EXPECT_TRUE(runner::ReadScript(golden::ScriptPath(), script, error)) << error;
    app::RunOptions o;
    o.seed = golden::kSeed;
    o.seconds = golden::kSeconds;
    std::ostringstream out;
    EXPECT_EQ(app::RunHeadless(o, script, &out, error), 0) << error;
    return out.str();
  }();
  return trace;
}

TEST(GoldenTrace, TheScriptedFirstTurnsGiveThePinnedTrace) {
  const std::string& trace = GoldenRun();
  ASSERT_FALSE(trace.empty());

  const std::string hash = golden::Hash(trace);
  if (hash != golden::kTraceHash) {
    std::filesystem::path out = std::filesystem::path(testing::TempDir()) / "golden_trace.jsonl";
    std::ofstream(out, std::ios::binary) << trace;
    ADD_FAILURE() << "The trace of " << golden::ScriptPath() << " (seed " << golden::kSeed << ") has changed: its hash is "
                  << hash << ", the pinned one " << golden::kTraceHash << ".\nThe new trace is in " << out.string()
                  << ". If the change is intended, read it through and set kTraceHash in tests/app/golden_trace.h to "
                  << hash << "; if not, the game or the trace format changed by mistake.";
  }
}

// What the pin stands for, said in plain terms: a miss of these would show only as a new hash.
TEST(GoldenTrace, TheScriptsCommandsLandOnTheFramesOfTheirTimes) {
  const std::string& trace = GoldenRun();
  const std::string& t = trace;
  // At 60 frames a second the runner's clock of frame N is N / 60 s.
  for (const char* line : {R"({"t":1.0,"frame":60,"kind":"call","target":"NameConfirm","handler":"click"})",
                           R"({"t":2.0,"frame":120,"kind":"call","target":"main","handler":"click"})",
                           R"({"t":3.0,"frame":180,"kind":"call","target":"TapArea","handler":"click"})",
                           R"({"t":14.0,"frame":840,"kind":"log","level":"warning","message":"script line 23: no object named Nothing to click"})"})
    EXPECT_NE(t.find(std::string(line) + "\n"), std::string::npos) << line;
  EXPECT_NE(t.find(R"("frame":1200,)"), std::string::npos) << "quit at 20 s ends the run after frame 1200";
  EXPECT_EQ(t.find(R"("frame":1201,)"), std::string::npos) << "quit at 20 s ends the run after frame 1200";
}

}  // namespace
