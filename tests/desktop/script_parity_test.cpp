// One script, one seed: the window (offscreen, at its fixed step) leaves the same
// trace as the headless runner, event for event and frame for frame, since both
// play it through the one script player in the input step of each frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/golden_trace.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class ScriptParity : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("dialbrawl_parity_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the game with the golden script and returns its trace; `how` picks the front-end.
  std::string Trace(const std::string& how, const std::string& name) {
    fs::path trace = dir / (name + ".jsonl"), log = dir / (name + ".log");
    std::ostringstream seconds;
    seconds << golden::kSeconds;
    // Mesa and SDL keep some allocations until exit: leak reports from the child say nothing about the game.
    std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 '" +
                      std::string(DIALBRAWL_EXE) + "' " + how + " --profile :memory: --seed " + std::to_string(golden::kSeed) +
                      " --seconds " + seconds.str() + " --script '" + golden::ScriptPath() + "' --trace '" + trace.string() +
                      "' > '" + log.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << name << ": " << ReadFile(log);
    return ReadFile(trace);
  }
  fs::path dir;
};

TEST_F(ScriptParity, TheWindowLeavesTheHeadlessTraceEventForEventAndFrameForFrame) {
  const std::string headless = Trace("--headless", "headless");
  const std::string window = Trace("--size 360x640", "window");
  // No event is the window's own: nothing is filtered out before comparing.
  std::vector<std::string> h = SplitLines(headless), w = SplitLines(window);
  ASSERT_FALSE(h.empty());
  for (size_t i = 0; i < h.size() && i < w.size(); ++i)
    ASSERT_EQ(w[i], h[i]) << "the traces part at line " << i + 1 << " (the window's first, the headless one second)";
  ASSERT_EQ(w.size(), h.size()) << "one trace is a prefix of the other";
  EXPECT_EQ(golden::Hash(window), golden::kTraceHash) << "both differ from the pinned trace: see the golden trace test";
}

}  // namespace
