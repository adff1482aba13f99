// --pack in the window: the window plays by the pack, its trace and its replay name it, and
// the replay plays back headless only under the same pack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace
