// The window's own tools and its screens: --seconds, --trace and --seed as in
// headless mode; the menu, a match and the end panel drawn and told apart; real
// clicks under a virtual X server reach the frontmost button and no other.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The loader's code is compiled into smoke_test.cpp of this same executable.
#include <stb/stb_image.h>

#include "render/letterbox.h"
#include "support/real_input.h"

namespace {

using gametest::OnPath;
using gametest::Slurp;

namespace fs = std::filesystem;


struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

class Screens : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("dialbrawl_screens_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Script(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
  }
  // Runs the window on the offscreen driver; returns the exit status.
  int Run(const std::string& args) {
    std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" + std::string(DIALBRAWL_EXE) +
                      "' --profile :memory: --size 270x480 " + args + " > '" + (dir / "log.txt").string() + "' 2>&1";
    return std::system(cmd.c_str());
  }
  Image Load(const fs::path& p) {
    Image img;
    int n = 0;
    unsigned char* data = stbi_load(p.string().c_str(), &img.w, &img.h, &n, 3);
    if (data) img.rgb.assign(data, data + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 3);
    stbi_image_free(data);
    return img;
  }
  fs::path dir;
};

const char* kNamed =
    "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n0 store set UserName string \"Mira\"\n";

// Share of pixels whose colour differs clearly between two pictures of one size.
double Differing(const Image& a, const Image& b) {
  size_t n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    int d = std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) + std::abs(a.rgb[i + 2] - b.rgb[i + 2]);
    n += d > 48;
  }
  return static_cast<double>(n) / static_cast<double>(a.rgb.size() / 3);
}

// Share of pixels far from the picture's first pixel: near 0 for a blank frame.
double Busy(const Image& a) {
  size_t n = 0;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
    n += std::abs(a.rgb[i] - a.rgb[0]) + std::abs(a.rgb[i + 1] - a.rgb[1]) + std::abs(a.rgb[i + 2] - a.rgb[2]) > 48;
  return static_cast<double>(n) / static_cast<double>(a.rgb.size() / 3);
}

TEST_F(Screens, MenuMatchAndEndPanelAreDrawnAndDifferWhereTheScreensDiffer) {
  struct Shot {
    const char* name;
    std::string script;
    double seconds;
  };
  const Shot shots[] = {
      {"menu", kNamed, 1.0},
      {"match", std::string(kNamed) + "0.3 click main\n1.5 click TapArea\n", 2.2},
      {"end", std::string(kNamed) + "0.3 click main\n0.8 call GameManager.OnGameEnd true\n", 6.0},
  };
  std::vector<Image> images;
  for (const Shot& s : shots) {
    fs::path png = dir / (std::string(s.name) + ".png");
    ASSERT_EQ(Run("--seconds " + std::to_string(s.seconds) + " --script '" + Script(std::string(s.name) + ".txt", s.script).string() +
                  "' --screenshot '" + png.string() + "'"),
              0)
        << Slurp(dir / "log.txt");
    images.push_back(Load(png));
    ASSERT_EQ(images.back().w, 270) << s.name;
    EXPECT_GT(Busy(images.back()), 0.2) << s.name << " looks blank";
  }
  // The menu's panels leave for the meter; the end panel covers the middle of the match.
  EXPECT_GT(Differing(images[0], images[1]), 0.05);
  EXPECT_GT(Differing(images[1], images[2]), 0.05);
  EXPECT_GT(Differing(images[0], images[2]), 0.05);
}

TEST_F(Screens, SecondsTraceAndSeedWorkAsHeadless) {
  fs::path script = Script("start.txt", std::string(kNamed) + "0.5 click main\n");
  const std::pair<int, const char*> runs[] = {{3, "a.jsonl"}, {3, "b.jsonl"}, {4, "c.jsonl"}};
  for (auto [seed, file] : runs)
    ASSERT_EQ(Run("--seconds 1 --seed " + std::to_string(seed) + " --script '" + script.string() + "' --trace '" + (dir / file).string() + "'"), 0)
        << Slurp(dir / "log.txt");
  std::string a = Slurp(dir / "a.jsonl"), b = Slurp(dir / "b.jsonl"), c = Slurp(dir / "c.jsonl");
  EXPECT_NE(a.find("\"name\":\"Start Pressed\""), std::string::npos) << a;
  // One second of the fixed-step clock: the last traced frame is frame 60 at the latest.
  EXPECT_EQ(a.find("\"frame\":61,"), std::string::npos);
  EXPECT_EQ(a, b) << "one seed, one trace";
  EXPECT_NE(a, c) << "another seed draws another opponent's dial speed";
}

TEST_F(Screens, StartsWithNoAudioDeviceAndNoGamepad) {
  // No joystick devices at all, and an audio driver that does not exist.
  std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=none-here SDL_JOYSTICK_DISABLE=1 SDL_GAMECONTROLLERCONFIG= "
                    "ASAN_OPTIONS=detect_leaks=0 '" + std::string(DIALBRAWL_EXE) +
                    "' --profile :memory: --size 270x480 --seconds 0.5 > '" + (dir / "log.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "log.txt");
  EXPECT_NE(Slurp(dir / "log.txt").find("runs silent"), std::string::npos);
}

// Real clicks through a virtual X server: the window at 360 x 640 shows the
// 720 x 1280 canvas at half scale, so canvas (360, 600), on the start button,
// is window (180, 300), and the name panel's OK button at canvas (360, 680) is (180, 340).
class RealClicks : public Screens {
 protected:
  // Plays with the clicks given as "X Y" window points, sent once the window shows; then asks the
  // game to quit (SDL turns SIGTERM into a quit event) and returns the trace.
  std::string Play(const std::string& setup, const std::vector<std::pair<int, int>>& clicks) {
    std::vector<std::string> actions;
    for (auto [x, y] : clicks) actions.push_back("mousemove --window $w " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    return PlayActions(setup, actions);
  }
  // The same with xdotool commands ("key space", ...), 0.3 s apart.
  std::string PlayActions(const std::string& setup, const std::vector<std::string>& actions) {
    fs::path script = Script("setup.txt", setup.empty() ? "# none\n" : setup), trace = dir / "trace.jsonl";
    const std::string game = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '") + DIALBRAWL_EXE +
                             "' --profile :memory: --size 360x640 --seconds 120 --script '" + script.string() +
                             "' --trace '" + trace.string() + "'";
    EXPECT_EQ(gametest::DriveWindow(dir, game, actions), 0) << Slurp(dir / "log.txt");
    return Slurp(trace);
  }
  void SetUp() override {
    Screens::SetUp();
    if (!OnPath("Xvfb") || !OnPath("xvfb-run")) GTEST_SKIP() << "no Xvfb on this machine (scripts/setup installs it)";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is missing: run DIALBRAWL_SETUP_WINDOW_TESTS=1 scripts/setup";
  }
};

TEST_F(RealClicks, AClickOnAButtonReachesItsHandler) {
  std::string trace = Play(kNamed, {{180, 300}});
  EXPECT_NE(trace.find("\"name\":\"Start Pressed\""), std::string::npos) << trace;
}

TEST_F(RealClicks, AClickOnACoveringPanelStopsThere) {
  // A new player's name panel lies over the start button: the first click lands on the
  // panel and starts nothing; the second, on its OK button, closes it.
  std::string trace = Play("", {{180, 300}, {180, 340}});
  EXPECT_EQ(trace.find("\"name\":\"Start Pressed\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("\"name\":\"Name change panel closed\""), std::string::npos) << trace;
}

// Keys stand for taps and act only where a tap would: Space behind the pause panel throws no
// punch (it once played on resume), Escape opens and closes that panel, Enter confirms the name.
TEST_F(RealClicks, KeysActOnlyWhereATapWouldReach) {
  const std::string match = std::string(kNamed) + "0.1 click main\n";
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // A punch shows its damage in the arena the moment the tap lands (an empty text clears it).
  const std::string punch = "\"object\":\"DamageText\",\"value\":\"";
  auto punches = [&](const std::string& trace) { return count(trace, punch) - count(trace, punch + "\""); };
  const std::string paused = PlayActions(match, {"key Escape", "key space", "key space",
                                                 "key Escape"});
  EXPECT_EQ(count(paused, "\"name\":\"Settings pressed\""), 1u) << paused;
  const size_t shown = paused.find("\"object\":\"settings\",\"value\":true");
  ASSERT_NE(shown, std::string::npos) << paused;
  EXPECT_NE(paused.find("\"object\":\"settings\",\"value\":false", shown), std::string::npos) << "Escape closes it again";
  EXPECT_EQ(punches(paused), 0u) << paused;

  // The match is started by a click, so the keys come after it however slow the machine is
  // (the start panel goes on the frame after); they are taken in the order they came.
  const std::string playing = PlayActions(kNamed, {"mousemove --window $w 180 300 click 1", "sleep 2", "key space",
                                                   "sleep 1", "key space"});
  EXPECT_GE(punches(playing), 1u) << playing;

  const std::string named = PlayActions("", {"key Return"});
  EXPECT_NE(named.find("\"name\":\"Name change panel closed\""), std::string::npos) << named;
}

// A new player taps the dial itself, not the arena above it: a click on the dial's middle, its
// number or its end punches in a window of any shape. The clicks go on until the arena shows the
// blow (a slow machine reaches the player's turn later), with a deadline of three minutes.
TEST_F(RealClicks, AClickOnTheDialPunchesInEveryWindowShape) {
  const struct {
    int width, height;
    const char* where;
    float cx, cy;  // canvas point, origin bottom left
  } cases[] = {{360, 640, "the dial's middle", 360, 370}, {450, 600, "the number", 360, 205}, {640, 400, "the dial's left end", 180, 380}};
  for (const auto& c : cases) {
    const render::Letterbox box = render::FitCanvas(static_cast<float>(c.width), static_cast<float>(c.height));
    float wx, wy;
    box.CanvasToWindow(c.cx, c.cy, wx, wy);
    const std::string at = std::to_string(static_cast<int>(wx)) + " " + std::to_string(static_cast<int>(wy));
    fs::path script = Script("setup.txt", std::string(kNamed) + "0.1 click main\n"), trace = dir / "trace.jsonl";
    fs::remove(trace);
    const std::string game = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '") + DIALBRAWL_EXE +
                             "' --profile :memory: --size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                             " --seconds 600 --script '" + script.string() + "' --trace '" + trace.string() + "'";
    const std::string clickUntilPunched =
        "end=$(( $(date +%s) + 180 ))\nwhile [ $(date +%s) -lt $end ]; do xdotool mousemove --window $w " + at +
        " click 1; sleep 0.5; grep -q '\"object\":\"DamageText\",\"value\":\"[0-9]' '" + trace.string() +
        "' && break; done\n";
    ASSERT_EQ(gametest::DriveWindow(dir, game, {}, clickUntilPunched), 0) << Slurp(dir / "log.txt");
    const std::string played = Slurp(trace);
    const std::string shown = "\"object\":\"DamageText\",\"value\":\"";
    bool punched = false;
    for (size_t p = played.find(shown); p != std::string::npos && !punched; p = played.find(shown, p + 1))
      punched = std::isdigit(static_cast<unsigned char>(played[p + shown.size()]));
    EXPECT_TRUE(punched) << c.where << " at window " << at << " of " << c.width << "x" << c.height << " threw no punch";
  }
}

// The pause panel offers QUIT in the window: a click on it ends the game as the window's close
// button does (the replay and the profile are kept); the same spot without the panel quits nothing.
TEST_F(RealClicks, QuitOnThePausePanelEndsTheGame) {
  fs::path script = Script("setup.txt", std::string(kNamed) + "0.1 click main\n"), trace = dir / "trace.jsonl";
  const std::string game = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '") + DIALBRAWL_EXE +
                           "' --profile :memory: --size 360x640 --seconds 600 --script '" + script.string() + "' --trace '" +
                           trace.string() + "'";
  // Canvas (360, 290), under the pause card, is window (180, 495) at half scale.
  // Without the panel the game is still running two seconds on; with it, it ends within a
  // minute (a sanitizer build on a loaded machine is slow).
  const std::string alive = "sleep 2; kill -0 $pid 2>/dev/null && echo 'game: still running'\n";
  const std::string ended =
      "i=0; while [ $i -lt 600 ] && kill -0 $pid 2>/dev/null; do sleep 0.1; i=$((i+1)); done; kill -0 $pid 2>/dev/null && echo 'game: still running'\n";
  ASSERT_EQ(gametest::DriveWindow(dir, game, {"mousemove --window $w 180 495 click 1"}, alive), 0) << Slurp(dir / "log.txt");
  EXPECT_NE(Slurp(dir / "log.txt").find("game: still running"), std::string::npos) << "quit without the pause panel";
  ASSERT_EQ(gametest::DriveWindow(dir, game, {"key Escape", "mousemove --window $w 180 495 click 1"}, ended), 0)
      << Slurp(dir / "log.txt");
  EXPECT_EQ(Slurp(dir / "log.txt").find("game: still running"), std::string::npos) << Slurp(dir / "log.txt");
  EXPECT_NE(Slurp(trace).find("\"object\":\"settings\",\"value\":true"), std::string::npos);
}

// In a window wider than tall the menus, the pause card over them and QUIT under it are laid out
// on the wide canvas, and a click lands where they are drawn there.
TEST_F(RealClicks, QuitUnderThePauseCardOverTheWideMenusEndsTheGame) {
  fs::path script = Script("setup.txt", kNamed);
  const std::string game = std::string("SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '") + DIALBRAWL_EXE +
                           "' --profile :memory: --size 960x540 --seconds 600 --script '" + script.string() + "'";
  // QUIT's middle on the wide canvas, (360, 355), is window (480, 484) at 0.75 scale. The game
  // ends within a minute (a sanitizer build on a loaded machine is slow).
  const std::string ended =
      "i=0; while [ $i -lt 600 ] && kill -0 $pid 2>/dev/null; do sleep 0.1; i=$((i+1)); done; kill -0 $pid 2>/dev/null && echo 'game: still running'\n";
  ASSERT_EQ(gametest::DriveWindow(dir, game, {"key Escape", "mousemove --window $w 480 484 click 1"}, ended), 0)
      << Slurp(dir / "log.txt");
  EXPECT_EQ(Slurp(dir / "log.txt").find("game: still running"), std::string::npos) << Slurp(dir / "log.txt");
}

}  // namespace
