// Record and replay of the window: a game played in real time (by script, by a crash, by
// real X input under Xvfb) is recorded, and the headless replay of the recording leaves
// the window's trace, event for event and frame for frame.
//
// The window runs in real time here (no --frames or --seconds): its frames follow the wall
// clock, each of another length, and those steps are what the replay must carry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/real_input.h"

namespace {

using gametest::OnPath;
using gametest::Slurp;

namespace fs = std::filesystem;

// The values of a replay's step lines ("f12 step 0.016702"), in order.
std::vector<std::string> StepValues(const std::string& replay) {
  std::vector<std::string> out;
  for (size_t at = replay.find(" step "); at != std::string::npos; at = replay.find(" step ", at + 1)) {
    const size_t from = at + 6, to = replay.find('\n', from);
    out.push_back(replay.substr(from, to - from));
  }
  return out;
}

class WindowReplay : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("dialbrawl_replay_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "data");
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string Exe() const { return "ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME='" + (dir / "data").string() + "' '" + DIALBRAWL_EXE + "'"; }
  // Plays the replay headless; returns the exit status, the trace in `trace` and the log in `log`.
  int Replay(const fs::path& replay, std::string& trace, std::string& log) {
    fs::path t = dir / "replayed.jsonl", l = dir / "replayed.log";
    std::string cmd = Exe() + " --headless --replay '" + replay.string() + "' --trace '" + t.string() + "' > '" + l.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    trace = Slurp(t);
    log = Slurp(l);
    return rc;
  }
  fs::path dir;
};

const char* kNamed =
    "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n0 store set UserName string \"Mira\"\n";

TEST_F(WindowReplay, AWindowGameInRealTimeReplaysToItsTraceAndAChangedGameIsCaught) {
  // A script plays the window here (its clock, in real time, is the seconds of frames run);
  // the replay keeps its commands like any other input.
  fs::path script = Write("play.txt", std::string(kNamed) + "0.3 click main\n1.2 click TapArea\n1.4 key down Space\n2.5 quit\n");
  fs::path trace = dir / "window.jsonl", record = dir / "replay.txt";
  std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + Exe() + " --profile :memory: --size 270x480 --seed 9 --script '" +
                    script.string() + "' --trace '" + trace.string() + "' --record '" + record.string() + "' > '" +
                    (dir / "window.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "window.log");
  const std::string window = Slurp(trace), text = Slurp(record);
  ASSERT_EQ(text.rfind("# dialbrawl replay 1 build ", 0), 0u) << text;
  EXPECT_NE(text.find("\nseed 9\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" click main\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" key down Space\n"), std::string::npos) << text;
  // Real frames step by the wall clock, each step in whole microseconds (never the headless
  // fixed 1/60 s). How many distinct steps there are depends on the machine: on a slow one every
  // frame is held to the longest step, so one step line is all it takes.
  const std::vector<std::string> steps = StepValues(text);
  ASSERT_FALSE(steps.empty()) << text;
  for (const std::string& s : steps) {
    const size_t dot = s.find('.');
    EXPECT_TRUE(dot == std::string::npos || s.size() - dot - 1 <= 6) << "step " << s << " is not in whole microseconds";
  }
  EXPECT_NE(window.find("\"name\":\"Start Pressed\""), std::string::npos) << window;

  std::string replayed, log;
  ASSERT_EQ(Replay(record, replayed, log), 0) << log;
  EXPECT_EQ(replayed, window) << log;

  // A game that plays differently (here: another seed than recorded) says at which frame it
  // parted, with status 1, instead of leaving another trace without a word.
  std::string other = text;
  other.replace(other.find("\nseed 9\n"), 8, "\nseed 8\n");
  ASSERT_EQ(Replay(Write("other.txt", other), replayed, log) >> 8, 1) << log;
  EXPECT_NE(log.find("the replay parts from the recorded game at frame "), std::string::npos) << log;
}

TEST_F(WindowReplay, ACrashWritesTheReplaySoFarBesideTheProfileAndTheLogSaysWhere) {
  fs::path profile = dir / "data" / "p" / "profile.db";
  fs::create_directories(profile.parent_path());
  fs::path script = Write("play.txt", std::string(kNamed) + "0.3 click main\n");
  fs::path log = dir / "crash.log";
  // Killed by a crash signal once the script's start has been played and two more frames drawn:
  // its analytics event is written beside the profile as it happens, the frame log a line a
  // frame (a loaded machine: up to three minutes).
  const fs::path analytics = profile.parent_path() / "analytics.jsonl", frames = dir / "frames.log";
  const std::string framesDrawn = "$(cat '" + frames.string() + "' 2>/dev/null | wc -l)";
  std::string cmd = "DIALBRAWL_FRAME_LOG='" + frames.string() + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + Exe() +
                    " --profile '" + profile.string() + "' --size 270x480 --seed 3 --script '" + script.string() + "' > '" +
                    log.string() + "' 2>&1 & pid=$!; end=$(( $(date +%s) + 180 )); while [ $(date +%s) -lt $end ]; do grep -q 'Start Pressed' '" +
                    analytics.string() + "' 2>/dev/null && break; sleep 0.05; done; n=" + framesDrawn +
                    "; while [ $(date +%s) -lt $end ] && [ " + framesDrawn + " -lt $(( n + 2 )) ]; do sleep 0.05; done; kill -SEGV $pid; wait $pid; echo $? > '" +
                    (dir / "rc").string() + "'";
  std::system(cmd.c_str());
  const std::string said = Slurp(log);
  EXPECT_NE(std::atoi(Slurp(dir / "rc").c_str()), 0) << said;
  std::vector<fs::path> replays;
  for (const auto& e : fs::directory_iterator(profile.parent_path()))
    if (e.path().filename().string().rfind("replay-", 0) == 0) replays.push_back(e.path());
  ASSERT_EQ(replays.size(), 1u) << said;
  EXPECT_EQ(replays[0].extension(), ".txt");
  EXPECT_NE(said.find("the replay of the game so far is in " + replays[0].string()), std::string::npos) << said;
  // Whole, with its end line, and playable; it notes that the profile's start is not in it.
  std::string replayed, replayLog;
  EXPECT_EQ(Replay(replays[0], replayed, replayLog), 0) << replayLog << Slurp(replays[0]);
  EXPECT_NE(replayed.find("\"name\":\"Start Pressed\""), std::string::npos) << replayLog;
  EXPECT_NE(replayed.find("recorded with a profile file"), std::string::npos) << replayLog;
}

// Real X input: the window at 360 x 640 shows the 720 x 1280 canvas at half scale. A new
// player taps the name field (window 180, 265), types, Enter; taps the first fighter
// (60, 260) and the start button (180, 300); attacks by tap and Space; the script ends
// the match late (a whole match by hand takes minutes), and the claim (180, 375) is tapped.
TEST_F(WindowReplay, RealClicksAndKeysUnderXvfbReplayToTheSameTrace) {
  if (!OnPath("Xvfb") || !OnPath("xvfb-run")) GTEST_SKIP() << "no Xvfb on this machine (scripts/setup installs it)";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is missing: run DIALBRAWL_SETUP_WINDOW_TESTS=1 scripts/setup";
  fs::path script = Write("end.txt", "16 call GameManager.OnGameEnd true\n");
  fs::path trace = dir / "window.jsonl", record = dir / "replay.txt";
  const std::vector<std::string> actions = {
      "mousemove --window $w 180 265 click 1", "type --delay 80 Mira", "key Return", "sleep 1",
      "mousemove --window $w 60 260 click 1",  "sleep 1",              "mousemove --window $w 180 300 click 1",
      "sleep 2",                               "key space",            "sleep 1",
      "mousemove --window $w 180 450 click 1", "sleep 1",              "key space",
  };
  const std::string game = "SDL_AUDIODRIVER=dummy " + Exe() + " --profile :memory: --size 360x640 --seed 11 --script '" +
                           script.string() + "' --trace '" + trace.string() + "' --record '" + record.string() + "'";
  // The end panel comes 16 s into the game and its claim button some seconds after.
  const std::string claim = "while [ $(( $(date +%s) - start )) -lt 22 ]; do sleep 0.2; done\n"
                            "xdotool mousemove --window $w 180 375 click 1\nsleep 2\n";
  ASSERT_EQ(gametest::DriveWindow(dir, game, actions, claim), 0) << Slurp(dir / "log.txt");
  const std::string window = Slurp(trace), text = Slurp(record);
  // What the player did reached the game, and the replay kept it as the game received it.
  EXPECT_NE(window.find("\"key\":\"UserName\",\"type\":\"string\",\"value\":\"Mira\""), std::string::npos) << window;
  EXPECT_NE(window.find("\"name\":\"Start Pressed\""), std::string::npos) << window;
  EXPECT_NE(text.find(" type InputF \"Mira\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" tap Character0\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" tap eButton\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" key down Space\n"), std::string::npos) << text;

  std::string replayed, log;
  ASSERT_EQ(Replay(record, replayed, log), 0) << log;
  EXPECT_EQ(replayed, window) << log;
}

}  // namespace
