// The real executable in a window with no display and no sound card: it opens,
// plays some frames and draws a picture that is not blank.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  unsigned char* At(int x, int y) { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3]; }
};

class Window : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("dialbrawl_smoke_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the game for `frames` frames and returns its exit status; the log lands in `output`.
  int Play(const std::string& args, int frames, std::string& output, const std::string& audio = "dummy",
           const std::string& env = "") {
    std::string log = (dir / "log.txt").string();
    // Mesa and SDL keep some allocations until exit: leak reports from the child say nothing about the game.
    std::string cmd = env + "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=" + audio + " ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 '" +
                      std::string(DIALBRAWL_EXE) + "' --frames " + std::to_string(frames) + " --screenshot '" +
                      (dir / "shot.png").string() + "' " + args + " > '" + log + "' 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return rc;
  }
  bool Load(Picture& p) {
    int n = 0;
    unsigned char* data = stbi_load((dir / "shot.png").string().c_str(), &p.w, &p.h, &n, 3);
    if (!data) return false;
    p.rgb.assign(data, data + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 3);
    stbi_image_free(data);
    return true;
  }
  std::filesystem::path dir;
};

// Counts coarse colours: a drawn arena with a HUD has many, a blank or one-colour frame has one or two.
size_t Colours(Picture& p, int x0, int x1) {
  std::set<int> seen;
  for (int y = 0; y < p.h; y += 3)
    for (int x = x0; x < x1; x += 3) {
      unsigned char* c = p.At(x, y);
      seen.insert((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4));
    }
  return seen.size();
}

TEST_F(Window, PlaysFramesAndDrawsTheMainScene) {
  std::string out;
  int rc = Play("--profile :memory: --size 540x960", 30, out);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out.find("runs silent"), std::string::npos) << out;
  Picture p;
  ASSERT_TRUE(Load(p));
  EXPECT_EQ(p.w, 540);
  EXPECT_EQ(p.h, 960);
  EXPECT_GT(Colours(p, 0, p.w), 40u);
}

// Where the portrait canvas leaves bars (above and below on a tall phone, beside the match in
// a landscape window), they show more of the arena, never one dark colour; the canvas between
// them is drawn as before.
TEST_F(Window, TheBarsBesideTheCanvasShowTheArena) {
  const std::string named = "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n"
                            "0 store set UserName string \"Mira\"\n";
  const std::string menu = (dir / "menu.txt").string(), match = (dir / "match.txt").string();
  std::ofstream(menu) << named;
  std::ofstream(match) << named << "0.1 click main\n";
  std::string out;
  ASSERT_EQ(Play("--profile :memory: --size 412x915 --script '" + menu + "'", 20, out), 0) << out;
  Picture tall;
  ASSERT_TRUE(Load(tall));
  const int bar = (915 - 412 * 1280 / 720) / 2;
  // The share of a band's pixels brighter than the old bars' near-black.
  auto lit = [](Picture& p, int x0, int x1, int y0, int y1) {
    int bright = 0, all = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2, ++all) {
        unsigned char* c = p.At(x, y);
        bright += std::max({c[0], c[1], c[2]}) > 40 ? 1 : 0;
      }
    return static_cast<double>(bright) / std::max(1, all);
  };
  EXPECT_GT(lit(tall, 0, tall.w, 0, bar - 2), 0.9) << "the bar above";
  EXPECT_GT(lit(tall, 0, tall.w, tall.h - bar + 2, tall.h), 0.9) << "the bar below";

  ASSERT_EQ(Play("--profile :memory: --size 915x412 --script '" + match + "'", 40, out), 0) << out;
  Picture wide;
  ASSERT_TRUE(Load(wide));
  const int side = (915 - 412 * 720 / 1280) / 2;
  EXPECT_GT(lit(wide, 0, side - 4, 0, wide.h), 0.9) << "the bar on the left";
  EXPECT_GT(lit(wide, wide.w - side + 4, wide.w, 0, wide.h), 0.9) << "the bar on the right";
  EXPECT_GT(Colours(wide, 0, side - 4), 20u) << "the bar on the left";
  EXPECT_GT(Colours(wide, wide.w - side + 4, wide.w), 20u) << "the bar on the right";
  EXPECT_GT(Colours(wide, side + 4, wide.w - side - 4), 20u);
}

TEST_F(Window, KeepsTheProfileAndWritesAnalyticsBesideIt) {
  std::string out;
  std::string profile = (dir / "profile.db").string(), script = (dir / "settings.txt").string();
  std::ofstream(script) << "0.1 call UIManager.ShowSettings\n";
  ASSERT_EQ(Play("--profile '" + profile + "' --script '" + script + "'", 12, out), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(profile));
  std::ifstream analytics(dir / "analytics.jsonl");
  std::string text((std::istreambuf_iterator<char>(analytics)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"name\":\"Settings pressed\""), std::string::npos) << text;
}

TEST_F(Window, WithoutAnAudioDeviceRunsSilentAndSaysSoOnce) {
  std::string out;
  ASSERT_EQ(Play("--profile :memory:", 20, out, "no-such-driver"), 0) << out;
  size_t first = out.find("runs silent");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("runs silent", first + 1), std::string::npos) << out;
}

// Linked shader programs are kept in the cache folder; a later start loads them, and one the
// driver refuses (damaged here, or made by another driver version) is compiled again.
TEST_F(Window, KeptShaderProgramsAreLoadedAndDamagedOnesCompiledAgain) {
  namespace fs = std::filesystem;
  const std::string env = "XDG_CACHE_HOME='" + (dir / "cache").string() + "' ";
  const std::string args = "--profile :memory: --size 540x960 --seed 4";
  std::string out;
  ASSERT_EQ(Play(args, 20, out, "dummy", env), 0) << out;
  Picture fresh;
  ASSERT_TRUE(Load(fresh));
  const fs::path kept = dir / "cache" / "dialbrawl" / "programs";
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(kept)) files.push_back(f.path());
  ASSERT_GE(files.size(), 4u) << "one binary a program";
  std::vector<fs::file_time_type> written;
  for (const fs::path& f : files) written.push_back(fs::last_write_time(f));

  ASSERT_EQ(Play(args, 20, out, "dummy", env), 0) << out;
  Picture loaded;
  ASSERT_TRUE(Load(loaded));
  EXPECT_EQ(loaded.rgb, fresh.rgb);
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(fs::last_write_time(files[i]), written[i]) << "loaded, not made again";

  for (size_t i = 0; i < files.size(); ++i) {
    std::ofstream damage(files[i], std::ios::binary | std::ios::trunc);
    if (i % 2 == 0) damage << "not a program";  // the others are left empty
  }
  ASSERT_EQ(Play(args, 20, out, "dummy", env), 0) << out;
  Picture recompiled;
  ASSERT_TRUE(Load(recompiled));
  EXPECT_EQ(recompiled.rgb, fresh.rgb);
  // And kept again, whole.
  for (const fs::path& f : files) EXPECT_GT(fs::file_size(f), 100u) << f;
}

// A kept program file of gigabytes (damaged, or not the game's) is skipped unread and the
// program compiled and kept again: the game neither reads it whole nor runs out of memory.
TEST_F(Window, AShaderCacheFileOfGigabytesIsSkippedUnreadAndKeptAgain) {
  namespace fs = std::filesystem;
  const std::string env = "XDG_CACHE_HOME='" + (dir / "cache").string() + "' ";
  const std::string args = "--profile :memory: --size 540x960 --seed 4";
  std::string out;
  ASSERT_EQ(Play(args, 5, out, "dummy", env), 0) << out;
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(dir / "cache" / "dialbrawl" / "programs")) files.push_back(f.path());
  ASSERT_GE(files.size(), 4u);
  for (const fs::path& f : files) fs::resize_file(f, std::uintmax_t{2} << 30);  // sparse: nothing written
  ASSERT_EQ(Play(args, 5, out, "dummy", env), 0) << out;
  for (const fs::path& f : files) {
    EXPECT_GT(fs::file_size(f), 100u) << f;
    EXPECT_LT(fs::file_size(f), std::uintmax_t{64} << 20) << f << " kept again at its own size";
  }
  // Every game this test ran stayed far below one file's size (read whole, one alone is 2 GB).
  struct rusage games {};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &games), 0);
  EXPECT_LT(games.ru_maxrss, 1L << 20) << "kilobytes at most, of the largest game";
}

TEST_F(Window, ATraceThatCannotBeWrittenFailsTheRun) {
  std::string out;
  EXPECT_EQ(WEXITSTATUS(Play("--profile :memory: --trace /dev/full", 30, out)), 1) << out;
  EXPECT_NE(out.find("cannot write the trace to /dev/full"), std::string::npos) << out;
}

TEST_F(Window, RefusesABadSize) {
  std::string out;
  EXPECT_NE(Play("--profile :memory: --size huge", 1, out), 0);
  EXPECT_NE(out.find("--size"), std::string::npos) << out;
}

// Without a display SDL would draw off screen for ever, a window no one sees: none named (told
// before the profile is touched), or one named that no server answers on (a display number no
// test's Xvfb takes; only opening the window finds that out).
TEST_F(Window, WithoutADisplaySaysSo) {
  struct Case {
    const char* env;
    const char* said;
    bool profileWritten;
  };
  for (const Case& c : {Case{"-u DISPLAY", "no display", false},
                        Case{"DISPLAY=:32100", "the display \":32100\" cannot be reached", true}}) {
    const std::string profile = (dir / "profile.db").string(), log = (dir / "log.txt").string();
    const std::string cmd = std::string("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + c.env + " SDL_AUDIODRIVER=dummy '" +
                            DIALBRAWL_EXE + "' --frames 5 --profile '" + profile + "' > '" + log + "' 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(rc)) << c.env << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(rc), 1) << c.env << "\n" << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    EXPECT_EQ(std::filesystem::exists(profile), c.profileWritten) << c.env;
  }
}

// A profile that cannot be read is kept aside and a fresh one started; the player is told so
// in the game, where a log line would never be seen.
TEST_F(Window, AnUnreadableProfileIsKeptAsideAndThePlayerToldInTheGame) {
  const std::string profile = (dir / "profile.db").string(), trace = (dir / "trace.jsonl").string();
  std::ofstream(profile) << "not a profile at all, just words";
  std::string out;
  ASSERT_EQ(Play("--profile '" + profile + "' --trace '" + trace + "'", 5, out), 0) << out;
  std::ifstream in(trace);
  const std::string events((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(events.find("\"kind\":\"notice\""), std::string::npos) << events.substr(0, 2000);
  EXPECT_NE(events.find(".unreadable-"), std::string::npos);
  bool kept = false;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    kept = kept || f.path().filename().string().rfind("profile.db.unreadable-", 0) == 0;
  EXPECT_TRUE(kept);
}

// No GL driver to be had: a clear start-up error, and nothing written to the profile.
TEST_F(Window, WithoutAGlDriverSaysSoAndWritesNothing) {
  const std::string trace = (dir / "trace.jsonl").string();
  std::string out;
  const int rc = Play("--profile '" + (dir / "profile.db").string() + "' --trace '" + trace + "'", 5, out, "dummy",
                      "LIBGL_DRIVERS_PATH=/nonexistent __EGL_VENDOR_LIBRARY_DIRS=/nonexistent ");
  ASSERT_TRUE(WIFEXITED(rc)) << out;
  EXPECT_EQ(WEXITSTATUS(rc), 1) << out;
  EXPECT_NE(out.find("no window can be opened"), std::string::npos) << out;
  std::ifstream in(trace);
  const std::string events((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(events.find("\"kind\":\"store\""), std::string::npos) << events.substr(0, 2000);
}

// A gamepad through SDL's virtual joystick: A is the attack tap, a landed hit asks for a
// rumble, Start opens the settings panel, B closes an ad.
TEST_F(Window, AGamepadTapsOpensSettingsClosesAnAdAndRumbles) {
  struct Case {
    const char* name;
    const char* script;
    const char* presses;
    std::vector<const char*> seen;  // in the trace or the log
  };
  const std::string named = "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n";
  const Case cases[] = {
      {"A punches, the hit rumbles, Start pauses", "0.1 click main\n", "60:a 400:start",
       {"\"frame\":61,\"kind\":\"text\",\"object\":\"DamageText\"", "gamepad rumble 24576 49152",
        "\"name\":\"Settings pressed\""}},
      {"B closes a rewarded video", "0 store set GameCash int 0\n0.5 click healthButton\n", "120:b",
       {"\"kind\":\"ad\",\"type\":\"rewarded\"", "Closed rewarded from: desktop -> Completed False"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = (dir / "pad.txt").string(), trace = (dir / "trace.jsonl").string();
    std::ofstream(script) << named << c.script;
    std::string out;
    ASSERT_EQ(Play("--profile :memory: --script '" + script + "' --trace '" + trace + "'", 500, out, "dummy",
                   std::string("DIALBRAWL_TEST_GAMEPAD='") + c.presses + "' "),
              0)
        << out;
    std::ifstream in(trace);
    const std::string seen = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) + out;
    for (const char* what : c.seen) EXPECT_NE(seen.find(what), std::string::npos) << what << "\n" << out;
  }
}

// Match after match in one window: the GPU copies of what each scene made are let go once
// the scene is gone (a long session grew half a megabyte a match when they were kept).
TEST_F(Window, MatchAfterMatchTheRendererHoldsNoMoreThanAScenesWorth) {
  const std::string script = (dir / "matches.txt").string();
  {
    std::ofstream f(script);
    f << "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n";
    for (int m = 0; m < 6; ++m) {
      const double t = 0.5 + m * 6;
      f << t << " click main\n" << t + 0.5 << " click TapArea\n" << t + 1 << " call GameManager.OnGameEnd true\n"
        << t + 5.5 << " click eButton\n";
    }
  }
  std::string out;
  ASSERT_EQ(Play("--profile :memory: --size 360x640 --script '" + script + "'", 6 * 360, out, "dummy",
                 "DIALBRAWL_RENDER_HELD=360 "),
            0)
      << out;
  // Each report: meshes, textures, batches, and how many of those belong to what is gone.
  std::vector<std::array<int, 4>> held;
  for (size_t at = out.find("render held at frame"); at != std::string::npos; at = out.find("render held at frame", at + 1)) {
    std::array<int, 4> h{};
    const size_t colon = out.find(':', at);
    if (std::sscanf(out.c_str() + colon + 1, " %d meshes, %d textures, %d batches, %d gone", &h[0], &h[1], &h[2], &h[3]) == 4)
      held.push_back(h);
  }
  ASSERT_EQ(held.size(), 6u) << out;
  for (const auto& h : held) EXPECT_LE(h[3], 1) << "at most the scene just left is still held\n" << out;
  EXPECT_EQ(held.back()[0], held.front()[0]) << out;
}

}  // namespace

TEST_F(Window, AStartUpStepThatFailsEndsTheRunWithItsReasonAndNoFrame) {
  // The fonts load in a start-up step beside the window's: their failure must still stop the
  // game with status 1 and why, and no frame drawn (a failure taken for success would play on
  // with no letters).
  std::string out;
  const std::string missing = (dir / "no-such-font.ttf").string();
  int rc = Play("--profile :memory: --size 540x960", 5, out, "dummy", "DIALBRAWL_FONT='" + missing + "' ");
  ASSERT_TRUE(WIFEXITED(rc)) << out;
  EXPECT_EQ(WEXITSTATUS(rc), 1) << out;
  EXPECT_NE(out.find(missing), std::string::npos) << out;
  EXPECT_EQ(out.find("frames "), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}
