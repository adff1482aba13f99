// Fuzzes the values read back from the profile file: rows of any type tag and any value
// (out-of-range ints and floats, NaN, infinities, any bytes in a string, a blob, NULL),
// opened by the store and played through the first run, the upgrades and a match's end.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/pack.h"
#include "play.h"
#include "platform/sqlite_store.h"
#include "platform/world.h"
#include "scenes/scenes.h"

namespace {

std::string gPath;
std::vector<std::string> gKeys;

void Remove() {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((gPath + suffix).c_str());
}

std::string Key(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return gKeys[in.ConsumeIntegralInRange<size_t>(0, gKeys.size() - 1)];
  return in.ConsumeRandomLengthString(40);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Each run writes a fresh file; /dev/shm keeps the store's syncs cheap.
  const char* dir = std::getenv("DIALBRAWL_FUZZ_DIR");
  gPath = std::string(dir && *dir ? dir : "/dev/shm") + "/dialbrawl-fuzz-profile-" + std::to_string(::getpid()) + ".db";
  gKeys = {"UserName", "OpponentName", "AIName", "GameLevel", "LeftExp", "CurrentExp", "IsFirstTimeExp",
           "SelectedPlayer", "GameSound", "CurrentLvl", "SpecialAttacksCount", "ShieldsCount", "IsNameEntered",
           "IsFirstCharacterSelected", "GameCash", "FirstShow"};
  for (const content::FighterDef& c : content::BuiltInPack()->characters) {
    gKeys.push_back(c.name + "HealthLevel");
    gKeys.push_back(c.name + "PowerLevel");
    gKeys.push_back(c.name + "Player");
  }
  // The player's fighter's own upgrade keys, and the coach's counters.
  for (const char* k : {"PlayerHealthLevel", "PlayerPowerLevel", "DialCoachGood", "DialCoachLosses"}) gKeys.push_back(k);
  std::atexit(Remove);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Remove();
  sqlite3* db = nullptr;
  if (sqlite3_open(gPath.c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_exec(db,
               "CREATE TABLE kv(key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", -1, &put, nullptr);
  for (int row = 0; row < 24 && in.remaining_bytes() > 0; ++row) {
    const std::string key = Key(in);
    sqlite3_bind_blob(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Mostly the three tags the game writes; now and then any other number.
    sqlite3_bind_int64(put, 2, in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(0, 2) : in.ConsumeIntegral<int64_t>());
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: sqlite3_bind_int64(put, 3, in.ConsumeIntegral<int64_t>()); break;
      case 1: sqlite3_bind_double(put, 3, in.ConsumeFloatingPoint<double>()); break;
      case 2: {
        const std::string text = in.ConsumeRandomLengthString(64);
        sqlite3_bind_text(put, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case 3: {
        const std::string bytes = in.ConsumeRandomLengthString(64);
        sqlite3_bind_blob(put, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
      }
      default: sqlite3_bind_null(put, 3); break;
    }
    sqlite3_step(put);
    sqlite3_reset(put);
  }
  sqlite3_finalize(put);
  sqlite3_close(db);
  const bool won = in.ConsumeBool();

  fuzz::NullBuffer sink;
  std::ostream trace(&sink);
  {
    pf::World world(1);
    world.trace().SetSink(&trace);
    scenes::Register(world);
    pf::SqliteOpenResult r = pf::OpenSqliteStore(gPath);
    if (!r.store) return 0;
    world.store().SetBackend(std::move(r.store));
    fuzz::PlayFirstRun(world, 180, nullptr, won);
  }
  return 0;
}
