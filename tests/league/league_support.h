// What the league's tests share: scratch folders, versus replays as the game records them and
// the uploads that carry them, and a store of either kind made fresh for a test.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/pack.h"
#include "league/store.h"
#include "league/verify.h"
#include "pg_cluster.h"
#include "runner/build.h"

namespace leaguetest {

// A scratch folder of this test process's own, under TEST_TMPDIR or /tmp, empty.
inline std::string Folder(const std::string& name) {
  const char* t = std::getenv("TEST_TMPDIR");
  const std::string dir = std::string(t ? t : "/tmp") + "/league_" + name + "_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The upload the game sends after a versus match: the replay and how it ended, as `played`
// (the replay's own play) says.
inline nlohmann::json UploadBody(const std::string& player, const std::string& opponent, const std::string& replay,
                                 const league::Verification& played) {
  using nlohmann::json;
  return {{"player", player},
          {"opponent", opponent.empty() ? json(nullptr) : json(opponent)},
          {"replay", replay},
          {"result",
           {{"won", played.outcome.won},
            {"damageDealt", played.outcome.damageDealt},
            {"healthLeft", played.outcome.healthLeft},
            {"endHash", played.outcome.endHash}}}};
}

// A versus match recorded from the "Multiplayer" scene's start: taps on the meter every
// `tapEvery` frames of 1/50 s (the countdown punches for a player who does not), to `frames`.
inline std::string VersusReplay(uint64_t seed, int tapEvery = 37, int64_t frames = 6000,
                                const std::string& build = runner::kGameVersion) {
  std::string r = "# dialbrawl replay 1 build " + build + "\nseed " + std::to_string(seed) +
                  "\nscene 1\ndev off\nprofile memory\npack " + content::BuiltInPack()->hash + "\n";
  r += "f0 store set GameLevel int 5\nf1 step 0.02\n";
  for (int64_t f = 200 + static_cast<int64_t>(seed % 17); f < frames; f += tapEvery)
    r += "f" + std::to_string(f) + " tap TapArea\n";
  return r + "f" + std::to_string(frames) + " end\n";
}

// A store of the kind asked for ("sqlite" or "postgresql"), emptied for the test; a
// PostgreSQL one skips (with `skip` saying why) only where the server's programs are absent.
struct TestStore {
  std::string address, skip, error;
  PgCluster pg;
  std::unique_ptr<league::Store> store;

  bool Open(const std::string& kind, const std::string& folder) {
    if (kind == "postgresql") {
      if (PgCluster::BinDir().empty()) {
        skip = "PostgreSQL's server programs are not installed (scripts/setup installs them)";
        return false;
      }
      if (!pg.Start(error)) return false;
      address = pg.Url();
    } else {
      address = folder + "/league.db";
      std::filesystem::remove(address);
    }
    try {
      store = std::make_unique<league::Store>(league::OpenDb(address, 4));
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    return true;
  }
};

// A test run on each store (the parameter: "sqlite" or "postgresql"): `dir` a folder of its own,
// and the store made there and let go of, for the server the test starts to open.
class OnEachStore : public ::testing::TestWithParam<std::string> {
 protected:
  // Skips where PostgreSQL's programs are absent, fails where a store cannot be made; the
  // caller's SetUp goes on only while neither happened.
  bool OpenStore(const std::string& name) {
    dir = Folder(name + "_" + GetParam());
    if (!store.Open(GetParam(), dir)) {
      if (store.skip.empty()) Fail(store.error);
      else Skip(store.skip);
      return false;
    }
    store.store.reset();  // the server opens it itself
    return true;
  }
  std::string dir;
  TestStore store;

 private:
  // In a function of their own: gtest's skip and fatal failure return from where they are said.
  void Skip(const std::string& why) { GTEST_SKIP() << why; }
  void Fail(const std::string& why) { FAIL() << why; }
};

}  // namespace leaguetest
