// Values read back from a damaged profile, found by the profile fuzz targets: the game
// plays on with them (under the sanitizers, with no overflow on the way).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <string>

#include "app/runner.h"
#include "app/script.h"
#include "platform/sqlite_store.h"
#include "support/run_game.h"

namespace {

struct Case {
  const char* name;
  const char* scene;
  const char* setup;  // script lines at time 0, before the scene is built
  bool mostCashAtTheWin = false;  // the cash the upgrades took is given back before the match ends
};

// The stage feeds the opponent's health and power; an int that far out once overflowed there.
// Cash, levels, stocks and counters at the ends of an int once wrapped when the game added to them.
const Case kCases[] = {
    {"largest stage, main scene", "", "0 store set GameLevel int 2147483647\n"},
    {"largest stage, versus", "Multiplayer", "0 store set GameLevel int 2147483647\n"},
    {"smallest stage, main scene", "", "0 store set GameLevel int -2147483648\n"},
    {"smallest stage, versus", "Multiplayer", "0 store set GameLevel int -2147483648\n"},
    {"most cash and the largest power: a quick win claimed", "",
     "0 store set GameCash int 2147483647\n0 store set PlayerPowerLevel int 2147483647\n", true},
    {"levels past the top", "",
     "0 store set GameCash int 2147483647\n0 store set PlayerHealthLevel int 42949672\n"
     "0 store set PlayerPowerLevel int 42949671\n"},
    {"negative levels", "", "0 store set PlayerHealthLevel int -2147483648\n0 store set PlayerPowerLevel int -1000\n"},
    {"full stocks", "",
     "0 store set GameCash int 100000\n0 store set SpecialAttacksCount int 2147483647\n"
     "0 store set ShieldsCount int 2147483647\n"},
    {"smallest stocks", "", "0 store set SpecialAttacksCount int -2147483648\n0 store set ShieldsCount int -2147483648\n"},
    {"largest player level and coach counts", "",
     "0 store set CurrentLvl int 2147483647\n0 store set DialCoachLosses int 2147483647\n"
     "0 store set DialCoachGood int 2147483647\n"},
    {"smallest player level and coach counts", "",
     "0 store set CurrentLvl int -2147483648\n0 store set DialCoachLosses int -2147483648\n"
     "0 store set DialCoachGood int -2147483648\n"},
};

// Through the first run, every item of the upgrade panel, and into a match: tapping on the
// player's turns, the Magic Punch and the shield, and the end panel's button once it shows.
std::string Play(const std::string& setup, bool mostCashAtTheWin = false) {
  std::string text = setup + "0.5 click NameConfirm\n1 click Character2\n";
  for (const char* item : {"healthButton", "powerButton", "specialAttackButton", "shieldButton"})
    text += "1.5 click " + std::string(item) + "\n";
  text += "2 click main\n";
  if (mostCashAtTheWin) text += "2.5 store set GameCash int 2147483647\n";
  for (int t = 3; t < 30; ++t) {
    const std::string at = std::to_string(t);
    text += at + " click TapArea\n";
    if (t % 5 == 0) text += at + ".5 click InGameAttack\n" + at + ".5 click InGameShield\n";
    text += at + ".7 click eButton\n";
  }
  return text;
}

}  // namespace

TEST(ProfileValues, ExtremeValuesPlayOn) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    app::ParsedScript script = app::ParseScript(Play(c.setup, c.mostCashAtTheWin));
    ASSERT_TRUE(script.ok()) << script.error;
    app::RunOptions options;
    options.scene = c.scene;
    options.seconds = 30;
    std::string error;
    EXPECT_EQ(app::RunHeadless(options, script, nullptr, error), 0) << error;
  }
}

// An edited profile file may hold any SQLite integer: the game reads 2^32 + 5 cash as the most
// there is, not as its low 32 bits (5), and stores it again so when the match starts.
TEST(ProfileValues, ACashWiderThanAnIntIsReadAsTheMostThereIs) {
  gametest::TempDir dir;
  const std::string path = dir.File("profile.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE kv(key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
                         "INSERT INTO kv VALUES(CAST('GameCash' AS BLOB), 0, 4294967301);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  app::ParsedScript script = app::ParseScript(Play(""));
  ASSERT_TRUE(script.ok()) << script.error;
  app::RunOptions options;
  options.profile = path;
  options.seconds = 5;
  std::string error;
  ASSERT_EQ(app::RunHeadless(options, script, nullptr, error), 0) << error;
  auto open = pf::OpenSqliteStore(path);
  ASSERT_TRUE(open.store) << open.error;
  auto cash = open.store->Read("GameCash");
  ASSERT_TRUE(cash);
  // The upgrades bought at 1.5 s came out of the most cash there is.
  EXPECT_EQ(cash->i, INT_MAX - 100 - 100 - 250 - 250);
}
