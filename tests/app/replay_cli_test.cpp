// --replay on the command line: a replay that cannot be played is refused before the run,
// with status 2, its line and what is wrong; so are options a replay carries itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReplayCommandLine, UnplayableReplaysAndClashingOptionsAreRefusedWithStatus2) {
  const fs::path dir = fs::temp_directory_path() / ("dialbrawl_replay_cli_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string head = "# dialbrawl replay 1 build 0.1.0\nseed 1\n";
  struct Case {
    std::string text;  // the replay file
    std::string args;  // beside --replay FILE
    const char* says;
  };
  const Case cases[] = {
      {"1 click main\n", "--headless", ": line 1: not a replay of this game"},
      {"# dialbrawl replay 7 build 0.1.0\n", "--headless", ": line 1: a replay in format \"7\""},
      {head + "f1 step 0.02\nf2 tap main", "--headless", ": line 4: the replay stops without its end line"},
      {head + "f1 step 0.02\nf2 warp\nf2 end\n", "--headless", ": line 4: unknown command \"warp\""},
      {head + "f1 step 0.02\nf1 end\n", "", "--replay plays headless"},
      {head + "f1 step 0.02\nf1 end\n", "--headless --seed 4", "drop --seed"},
      {head + "f1 step 0.02\nf1 end\n", "--headless --seconds 2", "drop --seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.args);
    const fs::path replay = dir / "r.txt", trace = dir / "t.jsonl", log = dir / "log.txt";
    std::ofstream(replay, std::ios::binary) << c.text;
    fs::remove(trace);
    const std::string cmd = std::string("'") + DIALBRAWL_EXE + "' " + c.args + " --replay '" + replay.string() + "' --trace '" +
                            trace.string() + "' > '" + log.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()) >> 8, 2);
    EXPECT_NE(Slurp(log).find(c.says), std::string::npos) << Slurp(log);
    EXPECT_TRUE(Slurp(trace).empty()) << "nothing ran";
  }
  // A whole replay plays: a second of frames of 1/50 s, with a tap that finds nothing to press.
  std::ofstream(dir / "ok.txt", std::ios::binary) << head << "f1 step 0.02\nf2 tap Nowhere\nf50 end\n";
  const std::string cmd = std::string("'") + DIALBRAWL_EXE + "' --headless --replay '" + (dir / "ok.txt").string() + "' --trace -";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
  }
  EXPECT_NE(out.find("replay line 4: no button named Nowhere to tap"), std::string::npos) << out;
  EXPECT_EQ(out.find("\"frame\":51,"), std::string::npos);
  fs::remove_all(dir);
}

// A replay or a script beyond what a day of play could need, endless or cut short is refused
// before anything runs, as a usage error, with why: none is read whole or played for a month.
TEST(ReplayCommandLine, ScriptsAndReplaysBeyondTheirBoundsOrCutShortAreUsageErrors) {
  const fs::path dir = fs::temp_directory_path() / ("dialbrawl_bounds_cli_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string head = "# dialbrawl replay 1 build 0.1.0\nseed 1\nf1 step 0.02\n";
  std::ofstream(dir / "month.txt", std::ios::binary) << head << "f999999999999 end\n";
  std::ofstream(dir / "cut.txt", std::ios::binary) << head << "f2 tap Play\nf3 ch";
  std::ofstream(dir / "huge.txt", std::ios::binary) << head;
  fs::resize_file(dir / "huge.txt", std::uintmax_t{3} << 30);  // sparse: nothing of that size is written
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--script /dev/zero", "dialbrawl: /dev/zero: the script is larger than 64 MB"},
      {"--replay '" + (dir / "huge.txt").string() + "'", "huge.txt: the replay is larger than 256 MB"},
      {"--replay /dev/zero", "/dev/zero: the replay is larger than 256 MB"},
      {"--replay '" + (dir / "month.txt").string() + "'", "month.txt: line 4: frame 999999999999 is beyond a day of play"},
      {"--replay '" + (dir / "cut.txt").string() + "'",
       "cut.txt: line 5: the replay is cut short in this line, which has no newline (unknown command \"ch\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path log = dir / "log.txt";
    const std::string cmd = std::string("'") + DIALBRAWL_EXE + "' --headless " + c.args + " > '" + log.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()) >> 8, 2);
    EXPECT_NE(Slurp(log).find(c.says), std::string::npos) << Slurp(log);
  }
  fs::remove_all(dir);
}

}  // namespace
