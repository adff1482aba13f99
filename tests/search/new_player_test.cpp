// A fresh profile driven by script through the real executable as a new player
// would go, checked by the values it leaves in the store.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "scenes/opponent_names.h"
#include "search/search_handler.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the game headless with `args`; returns its exit status, or -1.
int RunGame(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    std::vector<std::string> copy = args;
    std::string exe = DIALBRAWL_EXE;
    std::vector<char*> argv{exe.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Session {
  std::vector<json> events;
  std::map<std::string, json> stored;  // the last value written under each key
  double At(const std::string& kind, const std::string& key, const std::string& value) const {
    for (const json& e : events)
      if (e["kind"] == kind && e.contains(key) && e[key] == value) return e["t"].get<double>();
    return -1;
  }
};

Session Play(const fs::path& script) {
  fs::path trace = fs::temp_directory_path() / ("dialbrawl-new-player-" + std::to_string(::getpid()) + ".jsonl");
  Session run;
  int status = RunGame({"--headless", "--script", script.string(), "--seconds", "60", "--trace", trace.string()});
  EXPECT_EQ(status, 0);
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded()) {
      ADD_FAILURE() << "not JSON: " << line;
      continue;
    }
    if (e["kind"] == "store") run.stored[e["key"].get<std::string>()] = e["value"];
    run.events.push_back(std::move(e));
  }
  std::error_code ec;
  fs::remove(trace, ec);
  return run;
}

}  // namespace

TEST(NewPlayer, ScriptedFirstSessionEndsWithTheExpectedProfile) {
  fs::path script = fs::path(__FILE__).parent_path().parent_path() / "scripts" / "new_player.txt";
  ASSERT_TRUE(fs::exists(script)) << script;
  Session run = Play(script);
  auto& s = run.stored;

  EXPECT_EQ(s["IsNameEntered"], 99);
  EXPECT_EQ(s["IsFirstCharacterSelected"], 99);
  EXPECT_EQ(s["UserName"], "Mira");
  // Cash: 100 spent on the first health level, the power level from a video,
  // three wins (125 + 150 + 175) and a loss at stage 4 (80), then 500 for the Golem.
  EXPECT_EQ(s["PlayerHealthLevel"], 1);
  EXPECT_EQ(s["PlayerPowerLevel"], 1);
  EXPECT_EQ(s["GameLevel"], 4);
  EXPECT_EQ(s["GolemPlayer"], 1);
  EXPECT_EQ(s["GameCash"], 30);
  EXPECT_EQ(s["SelectedPlayer"], 1);
  EXPECT_EQ(s["GameSound"], 0);
  EXPECT_EQ(s["CurrentExp"], 65.0);
  EXPECT_EQ(s["CurrentLvl"], 4);
  EXPECT_EQ(s["LeftExp"], 80.0);
  EXPECT_GE(run.At("analytics", "name", "Health bought using gold"), 0);
  EXPECT_GE(run.At("analytics", "name", "Power bought using video"), 0);
  EXPECT_GE(run.At("analytics", "name", "First character selected: 2"), 0);

  // The opponent is one of the shipped names, or an invented one for an empty piece.
  ASSERT_TRUE(s["OpponentName"].is_string());
  std::string opponent = s["OpponentName"].get<std::string>();
  bool known = false;
  for (const std::string& name : SearchHandler::SplitNames(scenes::OpponentNamesText()))
    if (!name.empty() && name == opponent) known = true;
  EXPECT_TRUE(known || std::regex_match(opponent, std::regex("Rock[0-9]+"))) << opponent;

  double pressed = run.At("call", "target", "MultiplayerButton");
  double versus = run.At("scene", "name", "Multiplayer");
  ASSERT_GE(pressed, 0);
  ASSERT_GE(versus, 0);
  EXPECT_GE(versus - pressed, 7 - 1e-6);
  EXPECT_LE(versus - pressed, 21 + 1.0 / 60 + 1e-6);
}
