// The window's --still: the scene held at the moment --export-gltf writes, drawn and nothing
// else, for the benchmarks' same-work column. Its picture is that moment's, held frame after
// frame, and it ends after the frames it was asked for.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb/stb_image.h>

namespace {

// A screenshot's pixels; empty when it cannot be read.
std::vector<unsigned char> Pixels(const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!data) return {};
  std::vector<unsigned char> px(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  stbi_image_free(data);
  return px;
}

// How many bytes of two pictures differ (all of them when their sizes do).
size_t Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

class Still : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("dialbrawl_still_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the window with `args`; returns its exit status, its output in `output`.
  int Run(const std::string& args, std::string& output, const std::string& env = "") {
    const std::string log = (dir / "log.txt").string();
    const std::string cmd = env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 '" +
                            std::string(DIALBRAWL_EXE) + "' --profile :memory: --size 270x480 " + args + " > '" + log + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    output = Read(log);
    return rc;
  }
  // The picture a run ends on.
  std::vector<unsigned char> Shot(const std::string& args, const std::string& name) {
    std::string out;
    const std::string path = (dir / name).string();
    EXPECT_EQ(Run(args + " --screenshot '" + path + "'", out), 0) << args << "\n" << out;
    return Pixels(path);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir;
};

TEST_F(Still, HoldsTheMomentItIsGivenAndDrawsItAgainAndAgain) {
  const std::vector<unsigned char> once = Shot("--still --at 3 --frames 1", "once.png");
  ASSERT_FALSE(once.empty());
  // Held: later frames show the same picture, nothing moved on (70 frames: what stood still
  // for a second is then kept on the GPU, and must draw the same).
  EXPECT_EQ(Differing(Shot("--still --at 3 --frames 70", "later.png"), once), 0u);
  // The moment is the one the fixed step plays to, drawn or not: the window's own run of those
  // three seconds (seed 1, as the still's default) ends on the same picture, its particles as
  // far on.
  EXPECT_EQ(Differing(Shot("--seed 1 --seconds 3", "played.png"), once), 0u);
  // And another moment is another picture: the scene moves between them.
  EXPECT_GT(Differing(Shot("--still --at 2 --frames 1", "earlier.png"), once), 0u);
}

TEST_F(Still, EndsAfterTheFramesItWasAskedFor) {
  std::string out;
  const std::string log = (dir / "frames.log").string();
  ASSERT_EQ(Run("--still --at 1 --frames 7", out, "DIALBRAWL_FRAME_LOG='" + log + "'"), 0) << out;
  EXPECT_NE(out.find("frames 7,"), std::string::npos) << out;
  const std::string lines = Read(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 7) << lines;
}

TEST_F(Still, IsRefusedWhatItCannotHold) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--still --at 1", "--still draws a count of frames: add --frames N"},
      {"--still --frames 2 --headless", "--still holds the window's picture: drop --headless"},
      {"--still --frames 2 --seconds 3", "--still plays the scene to --at: drop --seconds"},
      {"--frames 2 --at 1", "--at is the moment --export-gltf writes or --still holds"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(WEXITSTATUS(Run(c.args, out)), 2) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
