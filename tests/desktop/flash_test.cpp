// Flashes and patterns a photosensitive player can bear: over a scripted match in the
// window, no more than three general flashes in any one second over a quarter of the
// screen, and the ring floor no field of high-contrast stripes. A general flash is a
// pair of opposing changes of relative luminance of 10 % of full or more, the darker
// side below 0.8; the frames are the window's own, read back as they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "render/luminance_log.h"
#include "render/pixels.h"
#include "scenes/art.h"
#include "support/real_input.h"

namespace {

namespace fs = std::filesystem;
using gametest::Slurp;

constexpr float kSwing = 0.1f;    // of full luminance
constexpr float kDarkest = 0.8f;  // the darker side of a change must lie below this
constexpr double kArea = 0.25;    // share of the screen
constexpr int kFps = 60;
// Changes of cells within two frames (a frame of 30 a second video, the rate the
// guidance's analyses see) are one change of the screen: a flash's edge lands at once
// over its area, while a camera's glide over a detailed scene turns a few cells at a time.
constexpr int kGather = 2;
// A flash is light over an area, not detail passing by: the window's cells (90 across)
// are averaged into cells a thirtieth of the screen wide, about a third of a degree of
// sight on a phone held at reading distance.
constexpr int kCoarse = 3;

using Frame = std::vector<float>;

// Follows every cell's luminance: a cell changes when it swings by kSwing from its last
// extreme, the darker side below kDarkest; after a change only the opposite way counts.
// The screen changes when more than kArea of it went the same way within kGather frames
// (each cell's change counted once), the other way than the screen's change before: two
// such make a flash. Returns the frames of the screen's changes.
std::vector<int> ScreenChanges(const std::vector<Frame>& frames) {
  std::vector<int> changes;
  if (frames.empty()) return changes;
  const size_t n = frames[0].size();
  std::vector<float> lo = frames[0], hi = frames[0];  // since the cell's last change (or the start)
  std::vector<int> last(n, 0);                        // +1 brighter, -1 darker, 0 none yet
  std::vector<int> brighter(n, -kGather), darker(n, -kGather);  // the frame of a change not yet counted
  int screen = 0;
  for (size_t f = 1; f < frames.size(); ++f) {
    const int frame = static_cast<int>(f);
    size_t up = 0, down = 0;
    for (size_t i = 0; i < n; ++i) {
      const float l = frames[f][i];
      lo[i] = std::min(lo[i], l);
      hi[i] = std::max(hi[i], l);
      if (last[i] != 1 && l - lo[i] >= kSwing && lo[i] < kDarkest) {
        last[i] = 1;
        lo[i] = hi[i] = l;
        brighter[i] = frame;
      } else if (last[i] != -1 && hi[i] - l >= kSwing && l < kDarkest) {
        last[i] = -1;
        lo[i] = hi[i] = l;
        darker[i] = frame;
      }
      up += brighter[i] > frame - kGather;
      down += darker[i] > frame - kGather;
    }
    const double area = kArea * static_cast<double>(n);
    const bool brighten = static_cast<double>(up) > area, darken = static_cast<double>(down) > area;
    if (!brighten && !darken) continue;
    if (brighten) std::fill(brighter.begin(), brighter.end(), -kGather);
    if (darken) std::fill(darker.begin(), darker.end(), -kGather);
    // A quarter of the screen each way at once (a pattern reversing, a cut) is a change of
    // both those areas, whatever came before; one way only must undo the change before.
    const int way = brighten && darken ? 0 : brighten ? 1 : -1;
    if (way != 0 && screen == way) continue;
    screen = way;
    changes.push_back(frame);
  }
  return changes;
}

// The most changes of the screen in any one second; three flashes are six.
int MostInASecond(const std::vector<int>& changes) {
  int most = 0;
  for (size_t a = 0, b = 0; b < changes.size(); ++b) {
    while (changes[b] - changes[a] >= kFps) ++a;
    most = std::max(most, static_cast<int>(b - a + 1));
  }
  return most;
}

// A screen of 20 x 20 cells: `share` of it (its top rows) at `a` or `b` by turns, `period`
// frames each, the rest at 0.3; or fading from a to b and back over `period` frames; or,
// with a `share` below 0, a checkerboard of a and b reversing every `period` frames.
std::vector<Frame> Strobe(double share, float a, float b, int period, int frames, bool fade = false) {
  std::vector<Frame> out;
  if (share < 0) {  // a checkerboard reversing: half the cells at a, half at b, swapped by turns
    for (int f = 0; f < frames; ++f) {
      Frame fr(400);
      for (size_t i = 0; i < fr.size(); ++i) fr[i] = ((i + i / 20 + static_cast<size_t>(f / period)) % 2) ? b : a;
      out.push_back(fr);
    }
    return out;
  }
  for (int f = 0; f < frames; ++f) {
    float v;
    if (fade) {
      float phase = static_cast<float>(f % period) / static_cast<float>(period);
      v = a + (b - a) * (1 - std::fabs(2 * phase - 1));
    } else {
      v = (f / period) % 2 ? b : a;
    }
    Frame fr(400, 0.3f);
    for (size_t i = 0; i < static_cast<size_t>(share * 400); ++i) fr[i] = v;
    out.push_back(fr);
  }
  return out;
}

TEST(Flashes, TheMeterCountsWhatTheGuidanceCounts) {
  struct Case {
    const char* what;
    std::vector<Frame> frames;
    bool tooMany;
  };
  const Case cases[] = {
      {"the whole screen at 5 flashes a second", Strobe(1, 0.1f, 0.5f, 6, 120), true},
      {"the whole screen at 3 flashes a second", Strobe(1, 0.1f, 0.5f, 10, 120), false},
      {"the whole screen at 2.5 flashes a second", Strobe(1, 0.1f, 0.5f, 12, 120), false},
      {"30 % of the screen at 10 a second", Strobe(0.3, 0.0f, 1.0f, 3, 120), true},
      {"20 % of the screen at 10 a second", Strobe(0.2, 0.0f, 1.0f, 3, 120), false},
      {"a checkerboard reversing 10 times a second", Strobe(-1, 0.1f, 0.6f, 6, 120), true},
      {"a checkerboard reversing twice a second", Strobe(-1, 0.1f, 0.6f, 30, 120), false},
      {"bright flicker, the darker side above 0.8", Strobe(1, 0.85f, 1.0f, 3, 120), false},
      {"a swing under a tenth", Strobe(1, 0.3f, 0.39f, 3, 120), false},
      {"a whole-screen fade up and down over 20 frames", Strobe(1, 0.1f, 0.6f, 20, 120, true), false},
      {"a whole-screen fade up and down over 12 frames", Strobe(1, 0.1f, 0.6f, 12, 120, true), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int most = MostInASecond(ScreenChanges(c.frames));
    EXPECT_EQ(most > 6, c.tooMany) << most;
  }
}

// The window's log, its cells averaged `k` x `k` into coarser ones.
std::vector<Frame> ReadLog(const fs::path& path, int k) {
  std::vector<Frame> frames;
  std::ifstream in(path, std::ios::binary);
  std::string word;
  int w = 0, h = 0;
  while (in >> word >> w >> h && word == "frame" && w > 0 && h > 0) {
    in.get();  // the line's end
    std::string bytes(static_cast<size_t>(w) * static_cast<size_t>(h), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) break;
    const int cw = (w + k - 1) / k, ch = (h + k - 1) / k;
    Frame f(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0.0f);
    std::vector<int> count(f.size(), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t c = static_cast<size_t>(y / k) * static_cast<size_t>(cw) + static_cast<size_t>(x / k);
        f[c] += static_cast<float>(static_cast<unsigned char>(bytes[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])) / 255.0f;
        ++count[c];
      }
    for (size_t c = 0; c < f.size(); ++c) f[c] /= static_cast<float>(count[c]);
    frames.push_back(std::move(f));
  }
  return frames;
}

class FlashRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("dialbrawl_flash_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The window's frames of a scripted run on the offscreen driver, one run a seed, side by side.
  std::vector<std::vector<Frame>> Play(const std::string& script, double seconds, const std::vector<uint64_t>& seeds) {
    const fs::path s = dir / "script.txt";
    std::ofstream(s) << script;
    std::string cmd, wait = "true";
    for (uint64_t seed : seeds) {
      const std::string n = std::to_string(seed);
      cmd += "DIALBRAWL_LUMINANCE_LOG='" + (dir / ("luminance" + n + ".bin")).string() +
             "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" + DIALBRAWL_EXE +
             "' --profile :memory: --size 270x480 --seed " + n + " --seconds " + std::to_string(seconds) + " --script '" +
             s.string() + "' --trace '" + (dir / ("trace" + n + ".jsonl")).string() + "' > '" + (dir / ("log" + n + ".txt")).string() + "' 2>&1 & p" + n + "=$!\n";
      wait += " && wait $p" + n;
    }
    EXPECT_EQ(std::system((cmd + wait).c_str()), 0) << Slurp(dir / ("log" + std::to_string(seeds[0]) + ".txt"));
    std::vector<std::vector<Frame>> runs;
    for (uint64_t seed : seeds) runs.push_back(ReadLog(dir / ("luminance" + std::to_string(seed) + ".bin"), kCoarse));
    return runs;
  }
  fs::path dir;
};

// A match from the menu: the opening's camera flashes and confetti, the intro's flash,
// hit sparks on landed punches, a Magic Punch, a shield, and a won match's confetti.
TEST_F(FlashRun, AMatchFlashesNoMoreThanThreeTimesASecond) {
  const std::string script =
      "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n0 store set UserName string \"Mira\"\n"
      "0 store set SpecialAttacksCount int 2\n0 store set ShieldsCount int 2\n0.5 click main\n"
      "2.0 click TapArea\n3.3 click TapArea\n4.6 click InGameAttack\n4.7 click TapArea\n6.2 click InGameShield\n"
      "7.2 click TapArea\n8.5 click TapArea\n9.8 click TapArea\n10.5 call GameManager.OnGameEnd true\n";
  // A blue canvas, the squares and the stripes, each with its own intro effect.
  const std::vector<uint64_t> seeds = {3, 7, 8};
  const std::vector<std::vector<Frame>> runs = Play(script, 18, seeds);
  for (size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE("seed " + std::to_string(seeds[r]));
    ASSERT_GE(runs[r].size(), 18u * kFps);
    const std::string trace = Slurp(dir / ("trace" + std::to_string(seeds[r]) + ".jsonl"));
    for (const char* shown : {"HitSpark", "IntroFlash", "WinParticle\",\"value\":true"})
      EXPECT_NE(trace.find(shown), std::string::npos) << shown << " never showed";
    const std::vector<int> changes = ScreenChanges(runs[r]);
    std::string at;
    for (int f : changes) at += " " + std::to_string(f);
    EXPECT_LE(MostInASecond(changes), 6) << "the screen changed at frames" << at;
    std::cout << "seed " << seeds[r] << ": " << changes.size() << " changes of the screen, at most " << MostInASecond(changes)
              << " in a second; at frames" << at << "\n";
  }
}

}  // namespace

// The step in light between a floor's light and dark bands: its blocks, a thirty-second
// of the texture wide (most of a band each, the fine grain averaged away), split into
// the lighter and the darker half, and the halves' means compared.
double PatternContrast(const pf::Texture& texture) {
  constexpr int kSize = 256, kBlock = kSize / 32;
  const std::vector<uint8_t> px = render::PatternPixels(texture, kSize);
  int gw = 0, gh = 0;
  std::vector<uint8_t> blocks = render::LuminanceGrid(px.data(), kSize, kSize, false, kBlock, gw, gh);
  std::sort(blocks.begin(), blocks.end());
  const size_t half = blocks.size() / 2;
  double dark = 0, light = 0;
  for (size_t i = 0; i < half; ++i) dark += blocks[i], light += blocks[half + i];
  return (light - dark) / static_cast<double>(half) / 255.0;
}

// A ring floor fills a third of the screen or more, from side to side: a regular one
// (stripes, squares, rows of planks) keeps its bands within kSwing of each other in light,
// the step a flash needs. Sand and stone are no regular pattern and may be rougher.
TEST(Patterns, NoFloorIsAFieldOfHighContrastStripes) {
  using P = pf::Texture::Pattern;
  int regular = 0;
  for (const auto& texture : art::ArenaTextures()) {
    if (texture->pattern != P::Stripes && texture->pattern != P::Checker && texture->pattern != P::Planks) continue;
    SCOPED_TRACE(texture->name);
    ++regular;
    EXPECT_LT(PatternContrast(*texture), kSwing);
  }
  EXPECT_GE(regular, 3);
  // The measure sees the bands: the floor's stripes as they were, red on near-white.
  pf::Texture stark = *art::ArenaTextures()[1];
  stark.a = {0.75f, 0.16f, 0.16f, 1};
  stark.b = {0.95f, 0.9f, 0.85f, 1};
  EXPECT_GT(PatternContrast(stark), 0.5);
}
