// The real window at every shape a player may give it, with a name far too long
// for its labels: each run ends, and on time (some sizes once froze the game for good).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct SizeCase {
  const char* size;
  int status;  // what the game exits with
  const char* says;
};

class WindowSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(WindowSizes, EveryRunEndsWithALongName) {
  const SizeCase& c = GetParam();
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dialbrawl_sizes_" + std::to_string(::getpid()) + "_" +
                                                    std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
                                                    "_" + std::string(c.size));
  fs::create_directories(dir);
  const std::string script = (dir / "long_name.txt").string(), log = (dir / "log.txt").string();
  // The name panel, the roster's first pick, then a match: the name on the start panel, the
  // HUD's plate and the name field, every line of text drawn at this size.
  std::ofstream(script) << "0 store set UserName string \"Bartholomew the Unbreakable of the Northern Arena "
                        << std::string(120, 'W') << "\"\n"
                        << "0.3 click NameConfirm\n0.6 click Character2\n1 click main\n";
  // A run that hangs is killed by the watchdog and fails here; none takes more than seconds.
  const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout -s KILL 120 '" +
                          std::string(DIALBRAWL_EXE) + "' --profile :memory: --frames 150 --size " + c.size +
                          " --script '" + script + "' > '" + log + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in(log);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(rc)) << "killed: the game did not end at " << c.size << "\n" << out;
  ASSERT_NE(WEXITSTATUS(rc), 137) << "hung at " << c.size << "\n" << out;
  EXPECT_EQ(WEXITSTATUS(rc), c.status) << out;
  EXPECT_NE(out.find(c.says), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WindowSizes,
    testing::Values(SizeCase{"540x960", 0, "frames 150"}, SizeCase{"720x1280", 0, "frames 150"},
                    SizeCase{"390x844", 0, "frames 150"}, SizeCase{"360x640", 0, "frames 150"},
                    SizeCase{"640x360", 0, "frames 150"}, SizeCase{"240x426", 0, "frames 150"},
                    SizeCase{"180x240", 0, "frames 150"}, SizeCase{"4000x300", 0, "frames 150"},
                    SizeCase{"300x4000", 0, "frames 150"},
                    // Below the smallest window: a usage error that names the smallest.
                    SizeCase{"160x284", 2, "180x240"}, SizeCase{"120x300", 2, "180x240"},
                    SizeCase{"1x1", 2, "180x240"}),
    [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.size); });

}  // namespace
