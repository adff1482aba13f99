// --pack in the window: the window plays by the pack, its trace and its replay name it, and
// the replay plays back headless only under the same pack; a ninth character of a pack is
// drawn and fights in the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "content/pack.h"
#include "support/real_input.h"

namespace {

using gametest::Slurp;
namespace fs = std::filesystem;

TEST(PackWindow, TheWindowPlaysByThePackAndItsReplayNeedsIt) {
  const fs::path dir = fs::temp_directory_path() / ("dialbrawl_pack_window_" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  nlohmann::json pack = nlohmann::json::parse(content::BuiltInPackText());
  pack["prices"]["consumable"] = 275;
  std::ofstream(dir / "dear.json") << pack.dump(2);
  std::vector<content::Problem> problems;
  const std::string hash = content::ReadPack(pack.dump(), problems)->hash;

  const std::string exe = "ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME='" + (dir / "data").string() + "' '" + DIALBRAWL_EXE + "'";
  const fs::path trace = dir / "window.jsonl", record = dir / "replay.txt", log = dir / "log.txt";
  const std::string window = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + exe +
                             " --profile :memory: --size 270x480 --seed 3 --frames 30 --pack '" + (dir / "dear.json").string() +
                             "' --trace '" + trace.string() + "' --record '" + record.string() + "' > '" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(window.c_str()), 0) << Slurp(log);
  EXPECT_NE(Slurp(trace).find("\"kind\":\"pack\",\"hash\":\"" + hash + "\""), std::string::npos);
  EXPECT_NE(Slurp(trace).find("\"object\":\"shieldPrice\",\"value\":\"275\""), std::string::npos);
  EXPECT_NE(Slurp(record).find("\npack " + hash + "\n"), std::string::npos) << Slurp(record);

  const auto replay = [&](const std::string& extra) {
    const std::string cmd = exe + " --headless --replay '" + record.string() + "' " + extra + " > '" + log.string() + "' 2>&1";
    return std::system(cmd.c_str()) >> 8;
  };
  EXPECT_EQ(replay("--pack '" + (dir / "dear.json").string() + "'"), 0) << Slurp(log);
  EXPECT_EQ(replay(""), 2);
  EXPECT_NE(Slurp(log).find("recorded under pack " + hash + ", this run plays pack " + content::BuiltInPack()->hash),
            std::string::npos)
      << Slurp(log);
  fs::remove_all(dir);
}

// The pack of tests/data with a ninth character, worn into a match: its body shows, and its
// portrait (drawn from its row, on its tint) is the player's icon.
TEST(PackWindow, ANinthCharacterOfAPackFightsInTheWindow) {
  const fs::path dir = fs::temp_directory_path() / ("dialbrawl_nine_window_" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  const fs::path pack = fs::path(__FILE__).parent_path().parent_path() / "data" / "nine-fighters.json";
  std::ofstream(dir / "play.txt") << "0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n"
                                     "0 store set UserName string \"Mira\"\n0 store set SelectedPlayer int 8\n"
                                     "0 store set KnightPlayer int 1\n0.5 click main\n2.0 click TapArea\n3.3 click TapArea\n";
  const fs::path trace = dir / "window.jsonl", shot = dir / "shot.png", log = dir / "log.txt";
  const std::string window = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME='" +
                             (dir / "data").string() + "' '" + DIALBRAWL_EXE + "' --profile :memory: --size 270x480 --seed 3" +
                             " --frames 240 --pack '" + pack.string() + "' --script '" + (dir / "play.txt").string() +
                             "' --trace '" + trace.string() + "' --screenshot '" + shot.string() + "' > '" + log.string() +
                             "' 2>&1";
  ASSERT_EQ(std::system(window.c_str()), 0) << Slurp(log);
  EXPECT_NE(Slurp(trace).find("\"kind\":\"active\",\"object\":\"Knight\",\"value\":true"), std::string::npos);
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  // The player's icon, top left: the Knight's tint is blue; the Brawler's, worn by default, red.
  int blue = 0, red = 0;
  for (int y = 10; y < 55 && y < h; ++y)
    for (int x = 6; x < 50 && x < w; ++x) {
      const unsigned char* p = rgb + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
      blue += p[2] > p[0] + 40 && p[2] > p[1] + 20;
      red += p[0] > p[2] + 40 && p[0] > p[1] + 40;
    }
  stbi_image_free(rgb);
  EXPECT_GT(blue, 400) << "blue " << blue << ", red " << red;
  EXPECT_LT(red, 100) << "blue " << blue << ", red " << red;
  fs::remove_all(dir);
}

}  // namespace
