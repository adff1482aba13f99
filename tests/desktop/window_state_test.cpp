// The window's remembered size, place and full-screen state: a damaged file gives a
// default window, a place off today's screens a centred one, and only a person's run
// (not a fixed-step or scripted one) reads or writes the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The loader's code is compiled into smoke_test.cpp of this same executable.
#include <stb/stb_image.h>

#include "desktop/window_state.h"
#include "render/letterbox.h"
#include "support/real_input.h"

namespace {

namespace fs = std::filesystem;
using desktop::PlaceOnScreens;
using desktop::ScreenRect;
using desktop::WindowState;
using gametest::Slurp;

// Folds a state into one line, so a table row can hold its expected result as plain text and a
// mismatch prints the whole state. Width and height show up only under hasSize, x and y only under
// hasPosition: numbers left in an unset pair are not compared.
std::string Describe(const WindowState& s) {
  std::string out;
  out += s.hasSize ? std::to_string(s.width) + "x" + std::to_string(s.height) : "no size";
  out += s.hasPosition ? " at " + std::to_string(s.x) + "," + std::to_string(s.y) : " centred";
  out += s.fullscreen ? " full" : " windowed";
  return out;
}

TEST(WindowState, DamagedAbsurdOrHalfPairsAreIgnored) {
  struct Case {
    // A std::string, not a char pointer, because the last row carries a zero byte. Its explicit
    // length of 22 keeps the height line behind that byte; a plain literal would end after
    // "width=500" and merely repeat the missing-half case.
    std::string text;
    std::string read;
  };
  // Size and place are judged apart: an empty height drops the size but leaves "at 1,2". A width
  // of 16385 is refused here, while a height of 9 passes, since the lower bound belongs to
  // PlaceOnScreens. Blanks around a key or value are accepted, blanks or letters inside a number
  // are not, and unknown lines do not spoil the good ones near them.
  const Case cases[] = {
      {"width=600\nheight=900\nx=40\ny=-20\nfullscreen=1\n", "600x900 at 40,-20 full"},
      {"width=600\r\nheight=900\r\nfullscreen=0\r\n", "600x900 centred windowed"},
      {"", "no size centred windowed"},
      {"width=600\n", "no size centred windowed"},             // a size needs both halves
      {"width=600\nheight=9", "600x9 centred windowed"},       // cut short: the placing clamps it
      {"width=600\nheight=\nx=1\ny=2\n", "no size at 1,2 windowed"},
      {"width=-600\nheight=900\n", "no size centred windowed"},
      {"width=0\nheight=900\n", "no size centred windowed"},
      {"width=16385\nheight=900\n", "no size centred windowed"},
      {"width=99999999999999999999\nheight=900\n", "no size centred windowed"},
      {"width=600px\nheight=900\n", "no size centred windowed"},
      {"width = 600\n\theight\t=900  \n", "600x900 centred windowed"},
      {"width=6 00\nheight=900\n", "no size centred windowed"},
      {"width=+600\nheight=900\n", "no size centred windowed"},
      {"width=--6\nheight=900\n", "no size centred windowed"},
      {"width=6e2\nheight=900\n", "no size centred windowed"},
      {"x=805306368\ny=805306368\n", "no size centred windowed"},  // SDL's own "centred" marker
      {"x=10\n", "no size centred windowed"},
      {"fullscreen=yes\n", "no size centred windowed"},
      {"fullscreen=1\nfullscreen=0\n", "no size centred windowed"},
      {"[window]\n# note\nwidth=500\nheight=800\ncolour=red\n\xff\xfe\n", "500x800 centred windowed"},
      {std::string("width=500\0\nheight=800\n", 22), "no size centred windowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Describe(desktop::ParseWindowState(c.text)), c.read);
  }
}

TEST(WindowState, WhatIsWrittenReadsBackTheSame) {
  // A place left of the main screen has a negative x, so the sign must survive the trip. The last
  // state has neither pair and shows that the full-screen flag is kept without them.
  const WindowState states[] = {
      {.hasSize = true, .width = 540, .height = 960, .hasPosition = true, .x = -1200, .y = 33, .fullscreen = true},
      {.hasSize = true, .width = 180, .height = 240},
      {.fullscreen = true},
  };
  for (const WindowState& s : states) {
    SCOPED_TRACE(Describe(s));
    EXPECT_EQ(Describe(desktop::ParseWindowState(desktop::FormatWindowState(s))), Describe(s));
  }
}

// Placing clamps the size first to what can be shown, then keeps the position only if enough of
// the window's top can still be reached; otherwise the position is dropped and the window is
// centred.
TEST(WindowState, PlacedOnTodaysScreens) {
  const std::vector<ScreenRect> one = {{0, 0, 1920, 1040}};
  // The second screen covers x 1920 to 3200 and y 200 to 1184. That leaves a gap above it, so a
  // window at 2000,20 lies inside the pair's outer bounds yet on neither screen.
  const std::vector<ScreenRect> two = {{0, 0, 1920, 1040}, {1920, 200, 1280, 984}};
  struct Case {
    const char* what;
    WindowState remembered;
    std::vector<ScreenRect> screens;
    std::string placed;
  };
  // Builds a windowed state with both pairs set; fullscreen keeps its default.
  auto at = [](int w, int h, int x, int y) {
    return WindowState{.hasSize = true, .width = w, .height = h, .hasPosition = true, .x = x, .y = y};
  };
  // At x -430 a 540 wide window still shows 110 pixels and stays; at -500 it shows 40 and is
  // centred. The upper size limit comes from the screen the window is on: 3000x3000 at 1920,200
  // becomes 1280x984, not 1920x1040. With no screen known the limits are 180x240 and 16384, so
  // 20x20000 becomes 180x16384, and no position can be kept.
  const Case cases[] = {
      {"on the screen", at(540, 960, 100, 40), one, "540x960 at 100,40 windowed"},
      {"on the second screen", at(540, 900, 2000, 250), two, "540x900 at 2000,250 windowed"},
      {"the second screen unplugged", at(540, 900, 2000, 250), one, "540x900 centred windowed"},
      {"above the screen's top", at(540, 960, 100, -30), one, "540x960 centred windowed"},
      {"its title bar at the bottom edge", at(540, 960, 100, 1000), one, "540x960 centred windowed"},
      {"mostly off the left, a grip left", at(540, 960, -430, 40), one, "540x960 at -430,40 windowed"},
      {"off the left", at(540, 960, -500, 40), one, "540x960 centred windowed"},
      {"in the gap above the second screen", at(540, 900, 2000, 20), two, "540x900 centred windowed"},
      {"below the smallest window", at(20, 30, 100, 40), one, "180x240 at 100,40 windowed"},
      {"larger than the screen", at(5000, 8000, 0, 0), one, "1920x1040 at 0,0 windowed"},
      {"larger than the second screen it is on", at(3000, 3000, 1920, 200), two, "1280x984 at 1920,200 windowed"},
      {"no screen known", at(20, 20000, 5, 5), {}, "180x16384 centred windowed"},
      {"a place without a size", {.hasPosition = true, .x = 5, .y = 5}, one, "no size centred windowed"},
      {"full screen kept", {.hasSize = true, .width = 600, .height = 900, .fullscreen = true}, one, "600x900 centred full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Describe(PlaceOnScreens(c.remembered, c.screens)), c.placed);
  }
}

TEST(WindowState, KeptInTheConfigFolderByTheXdgConvention) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string path;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset and falls back to HOME. With neither
  // variable the path is empty.
  const Case cases[] = {
      {"/tmp/conf", "/home/ann", "/tmp/conf/dialbrawl/window.ini"},
      {nullptr, "/home/ann", "/home/ann/.config/dialbrawl/window.ini"},
      {"", "/home/ann", "/home/ann/.config/dialbrawl/window.ini"},
      {"relative/conf", "/home/ann", "/home/ann/.config/dialbrawl/window.ini"},
      {nullptr, nullptr, ""},
  };
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied before the loop, because setenv and unsetenv may invalidate what getenv returned. From
  // here on the old pointers serve only to tell whether a variable was set.
  const std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The environment changes between calls within one process, so WindowStatePath has to read it
    // afresh at each call; a cached path would fail from the second row on.
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    // EXPECT rather than ASSERT: a mismatch must not leave the test before the environment is put
    // back.
    EXPECT_EQ(desktop::WindowStatePath(), c.path);
  }
  // The kept string is empty both for an unset and for an empty variable, so the pointer decides
  // between setting and unsetting. Later tests and the games they start inherit this environment.
  oldXdg ? ::setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  oldHome ? ::setenv("HOME", keepHome.c_str(), 1) : ::unsetenv("HOME");
}

// Gives each test its own config folder, so the games it starts never touch the window file of
// whoever runs the tests.
class WindowMemoryRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("dialbrawl_window_state_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    // Made ahead because an ofstream does not create missing folders, and a test may write the
    // file before the first run.
    fs::create_directories(dir / "config" / "dialbrawl");
  }
  // The logs go too, which is why the assertions print them on failure.
  void TearDown() override { fs::remove_all(dir); }
  fs::path Ini() const { return dir / "config" / "dialbrawl" / "window.ini"; }
  // Returns a shell command without running it. No video driver is set here: a caller puts the
  // offscreen one in front, or leaves it out for a window under X. The arguments go in unquoted,
  // so paths within them need their own quotes.
  std::string Game(const std::string& args) const {
    return "XDG_CONFIG_HOME='" + (dir / "config").string() + "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" +
           DIALBRAWL_EXE + "' --profile :memory: " + args;
  }
  fs::path dir;
};

// Fixed-step and scripted runs neither read the remembered window nor write one.
TEST_F(WindowMemoryRun, TestDrivenRunsLeaveItAlone) {
  const std::string remembered = "width=300\nheight=500\nfullscreen=0\n";
  // The temporary stream closes at the end of the statement, so the file is complete before a game
  // starts.
  std::ofstream(Ini()) << remembered;
  std::ofstream(dir / "script.txt") << "# nothing\n";
  const std::string runs[] = {"--frames 2", "--seconds 0.05", "--frames 2 --script '" + (dir / "script.txt").string() + "'"};
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    const fs::path shot = dir / "shot.png";
    const std::string cmd = "SDL_VIDEODRIVER=offscreen " + Game(run + " --screenshot '" + shot.string() + "'") + " > '" +
                            (dir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir / "log.txt");
    int w = 0, h = 0, n = 0;
    // stbi_info reads the picture's dimensions without decoding its pixels; they stand for the
    // size the window was opened at.
    ASSERT_TRUE(stbi_info(shot.string().c_str(), &w, &h, &n));
    EXPECT_FALSE(w == 300 && h == 500) << "the remembered size was used";
    EXPECT_EQ(Slurp(Ini()), remembered);
  }
}

// A person's run under a virtual X server: the window opens as the last one was left,
// except for a size asked for on the command line, and is kept as it is closed.
TEST_F(WindowMemoryRun, APersonsWindowOpensAsItWasLeft) {
  if (!gametest::OnPath("Xvfb") || !gametest::OnPath("xvfb-run")) GTEST_SKIP() << "no Xvfb on this machine (scripts/setup installs it)";
  ASSERT_TRUE(gametest::OnPath("xdotool")) << "xdotool is missing: run DIALBRAWL_SETUP_WINDOW_TESTS=1 scripts/setup";
  // $w stays as it is for the shell. The printed "Geometry:" line is looked up in log.txt
  // afterwards.
  const std::string geometry = "xdotool getwindowgeometry $w; sleep 0.5\n";

  // No file yet: resized and moved, then closed.
  ASSERT_EQ(gametest::DriveWindow(dir, Game("--size 360x640"), {"windowsize $w 320 560", "windowmove $w 120 90"}), 0)
      << Slurp(dir / "log.txt");
  // The runs below share one file and build on each other, so their order matters. This one starts
  // at 360x640 and must leave 320x560: what is kept is the size at closing, not the one asked for.
  WindowState kept = desktop::ParseWindowState(Slurp(Ini()));
  ASSERT_TRUE(kept.hasSize) << Slurp(Ini()) << Slurp(dir / "log.txt");
  EXPECT_EQ(kept.width, 320);
  EXPECT_EQ(kept.height, 560);
  ASSERT_TRUE(kept.hasPosition);
  EXPECT_NEAR(kept.x, 120, 40);  // the window manager may add its frame
  EXPECT_NEAR(kept.y, 90, 40);
  EXPECT_FALSE(kept.fullscreen);

  // Opened again without a size: as it was left.
  ASSERT_EQ(gametest::DriveWindow(dir, Game(""), {}, geometry), 0) << Slurp(dir / "log.txt");
  EXPECT_NE(Slurp(dir / "log.txt").find("Geometry: 320x560"), std::string::npos) << Slurp(dir / "log.txt");

  // A size on the command line wins over the remembered one.
  ASSERT_EQ(gametest::DriveWindow(dir, Game("--size 270x480"), {}, geometry), 0) << Slurp(dir / "log.txt");
  EXPECT_NE(Slurp(dir / "log.txt").find("Geometry: 270x480"), std::string::npos) << Slurp(dir / "log.txt");

  // Full screen is kept, and --windowed wins over it.
  ASSERT_EQ(gametest::DriveWindow(dir, Game(""), {"key F11"}), 0) << Slurp(dir / "log.txt");
  kept = desktop::ParseWindowState(Slurp(Ini()));
  EXPECT_TRUE(kept.fullscreen) << Slurp(Ini());
  // 270 comes from the run before, which also shows that a size given on the command line is
  // remembered in its turn.
  EXPECT_EQ(kept.width, 270) << "the window's own size stays the one it goes back to";
  ASSERT_EQ(gametest::DriveWindow(dir, Game("--windowed"), {}, geometry), 0) << Slurp(dir / "log.txt");
  EXPECT_NE(Slurp(dir / "log.txt").find("Geometry: 270x480"), std::string::npos) << Slurp(dir / "log.txt");
  EXPECT_FALSE(desktop::ParseWindowState(Slurp(Ini())).fullscreen);
}

// Xvfb's swaps return at once (no vertical sync to be had, as with a software GL on many
// desktops): the window keeps the display's pace itself, not drawing flat out.
TEST_F(WindowMemoryRun, APersonsWindowDrawsNoFasterThanTheDisplay) {
  if (!gametest::OnPath("Xvfb") || !gametest::OnPath("xvfb-run")) GTEST_SKIP() << "no Xvfb on this machine (scripts/setup installs it)";
  ASSERT_TRUE(gametest::OnPath("xdotool")) << "xdotool is missing: run DIALBRAWL_SETUP_WINDOW_TESTS=1 scripts/setup";
  const std::string frames = "'" + (dir / "frames.log").string() + "'";
  // Takes the difference of two line counts, so frames drawn while the window was starting do not
  // count. Reading through "<" makes wc print the bare number the arithmetic needs.
  const std::string count = "a=$(wc -l < " + frames + "); sleep 2; echo \"frames in 2 s: $(( $(wc -l < " + frames + ") - a ))\"\n";
  ASSERT_EQ(gametest::DriveWindow(dir, Game("--size 270x480"), {}, count), 0) << Slurp(dir / "log.txt");
  const std::string log = Slurp(dir / "log.txt");
  const size_t at = log.find("frames in 2 s: ");
  ASSERT_NE(at, std::string::npos) << log;
  // 15 is the length of "frames in 2 s: ", so the number starts there. atoi gives 0 when no digits
  // follow, which the next check catches, as it does a window that drew nothing and would pass the
  // upper limit.
  const int drawn = std::atoi(log.c_str() + at + 15);
  EXPECT_GT(drawn, 0) << log;
  // The display says no rate: 60 a second, 120 in the two seconds, with room for a late clock.
  EXPECT_LE(drawn, 150) << log;
}

}  // namespace
