// The persistent store: defaults, types, exact round trips, grouped writes, the
// SQLite profile file (reopen, lock, corrupt files, a full disk) and durability
// under kill -9.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "harness.h"
#include "platform/sqlite_store.h"
#include "platform/store.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "dialbrawl-store-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so tmpl holds the real path only after this
    // call.
    char* made = ::mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path = tmpl;
  }
  ~TempDir() {
    // With an error_code, remove_all does not throw for a file it cannot delete, which in a
    // destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened reads as an empty string, so comparing with expected contents also
// catches a missing file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // The text belongs to the statement, so it is copied into result before the finalize below.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  // SQLite can hand back a handle even when opening failed, so the close is outside the success
  // branch; closing a null handle does nothing.
  sqlite3_close(db);
  return result;
}

// Texts that must come back byte for byte.
std::vector<std::string> AwkwardTexts() {
  // The text with NULs gives its length, 11, because a plain literal would end at the first NUL.
  // The last one is over a mebibyte long, 1048576 + 3 bytes.
  std::vector<std::string> v = {
      "",
      "plain",
      "it's a \"quoted\" 'string'",
      "'); DROP TABLE kv; --",
      std::string("nul\0inside\0", 11),
      "emoji 👊🏽 and ünïcödé, 日本語",
      "tabs\tand\nnew\r\nlines",
      "\xff\xfe not valid UTF-8 \xc3",
      "%s %d ?1 :name @x $y",
      std::string(1 << 20, 'x') + "end",
  };
  return v;
}

// The profile through the game's Store over a given backend.
struct StoreOver {
  // The order of these members matters: log is built from trace, and store from both. They are
  // destroyed in reverse, so the store goes while its log and trace still exist.
  pf::Trace trace;
  pf::Log log{trace};
  pf::Store store{trace, log};
  std::vector<std::string> warnings;  // what the log said to the player
  explicit StoreOver(std::unique_ptr<pf::StoreBackend> b) {
    store.SetBackend(std::move(b));
    // The echo holds this object's address, so a StoreOver must stay where it was built. It is set
    // after the backend, so it hears what is logged from then on.
    log.SetEcho([this](pf::Log::Level level, std::string_view m) {
      if (level == pf::Log::Level::Warning) warnings.emplace_back(m);
    });
  }
};

}  // namespace

// --- the Store over memory ---

TEST(Store, AbsentKeysReadTheGivenDefaults) {
  pf::World w;
  pf::Store& s = w.store();
  EXPECT_EQ(s.GetInt("GameCash", 100), 100);
  EXPECT_EQ(s.GetInt("GameLevel"), 0);
  EXPECT_FLOAT_EQ(s.GetFloat("Volume", 0.5f), 0.5f);
  EXPECT_EQ(s.GetString("UserName"), "");
  EXPECT_EQ(s.GetString("UserName", "Player"), "Player");
  EXPECT_FALSE(s.HasKey("GameCash"));
}

TEST(Store, AKeyHoldsOneTypeAndOtherTypesReadTheDefault) {
  pf::World w;
  pf::Store& s = w.store();
  // Each set replaces both the value and its type. There is no conversion on reading: the int 5
  // read as a float gives the caller's 2.5, not 5.0.
  s.SetInt("Key", 5);
  EXPECT_EQ(s.GetInt("Key", 1), 5);
  EXPECT_FLOAT_EQ(s.GetFloat("Key", 2.5f), 2.5f);
  EXPECT_EQ(s.GetString("Key", "d"), "d");
  s.SetString("Key", "now text");
  EXPECT_EQ(s.GetInt("Key", 1), 1);
  EXPECT_EQ(s.GetString("Key"), "now text");
  s.SetFloat("Key", 1.25f);
  EXPECT_FLOAT_EQ(s.GetFloat("Key"), 1.25f);
  EXPECT_EQ(s.GetString("Key", "d"), "d");
  EXPECT_TRUE(s.HasKey("Key"));
}

TEST(Store, KeysAreCaseSensitiveAndExact) {
  pf::World w;
  pf::Store& s = w.store();
  s.SetInt("GameCash", 1);
  s.SetInt("gamecash", 2);
  // This key differs from the first by a trailing space alone, so a store that trimmed keys would
  // overwrite the 1.
  s.SetInt("GameCash ", 3);
  EXPECT_EQ(s.GetInt("GameCash"), 1);
  EXPECT_EQ(s.GetInt("gamecash"), 2);
  EXPECT_EQ(s.GetInt("GameCash "), 3);
}

TEST(Store, WritesAreTraced) {
  pf::World w;
  pftest::TraceLog log(w);
  w.store().SetInt("GameCash", 120);
  w.store().SetFloat("Vol", 0.5f);
  w.store().SetString("UserName", "Zoë");
  auto ev = log.OfKind("store");
  // An assertion rather than an expectation, since the lines below index up to ev[2].
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0]["op"], "set");
  EXPECT_EQ(ev[0]["key"], "GameCash");
  EXPECT_EQ(ev[0]["type"], "int");
  EXPECT_EQ(ev[0]["value"], 120);
  EXPECT_EQ(ev[1]["type"], "float");
  EXPECT_EQ(ev[2]["type"], "string");
  EXPECT_EQ(ev[2]["value"], "Zoë");
}

TEST(Store, MemoryBackendRoundTripsAnyText) {
  pf::World w;
  for (const std::string& t : AwkwardTexts()) {
    // Each text serves as key and as value, so the empty string and the one with NULs are tried as
    // keys too.
    w.store().SetString(t, t);
    EXPECT_EQ(w.store().GetString(t), t);
  }
}

// --- the SQLite profile ---

TEST(SqliteStore, RoundTripOfEveryTypeSurvivesReopening) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  std::vector<std::string> texts = AwkwardTexts();
  const int ints[] = {0, 1, -1, INT_MAX, INT_MIN, 100};
  const float floats[] = {0.0f, -0.0f, 1.5f, -3.25e-7f, FLT_MAX, FLT_MIN, 0.1f, INFINITY, -INFINITY};
  {
    auto r = pf::OpenSqliteStore(path);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_TRUE(r.movedAside.empty());
    StoreOver s(std::move(r.store));
    for (size_t i = 0; i < std::size(ints); ++i) s.store.SetInt("int" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < std::size(floats); ++i) s.store.SetFloat("float" + std::to_string(i), floats[i]);
    // NaN is kept apart from the table because it is checked only for being NaN, not for its exact
    // bits.
    s.store.SetFloat("nan", NAN);
    for (size_t i = 0; i < texts.size(); ++i) {
      s.store.SetString("text" + std::to_string(i), texts[i]);
      // Puts the awkward bytes into the key as well. The suffix keeps these keys apart from the
      // "text" ones and gives the empty text a key that is not empty.
      s.store.SetString(texts[i] + "#key", "key " + std::to_string(i));
    }
    s.store.SetInt("replaced", 1);
    // The same key changes from int to text, so the reopened profile must have the new type as
    // well as the new value.
    s.store.SetString("replaced", "second");
    EXPECT_EQ(s.store.GetString("replaced"), "second");
  }
  // The first store closed with the scope above; while it was open this second open would be
  // refused.
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  StoreOver s(std::move(r.store));
  // The default 7 is not among the ints, so a lost key cannot pass for a stored value.
  for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(s.store.GetInt("int" + std::to_string(i), 7), ints[i]);
  for (size_t i = 0; i < std::size(floats); ++i) {
    float f = s.store.GetFloat("float" + std::to_string(i), 7);
    // Compared byte by byte, because == takes -0.0f for 0.0f and would miss a lost sign.
    EXPECT_EQ(std::memcmp(&f, &floats[i], sizeof f), 0) << i << ": " << f;
  }
  EXPECT_TRUE(std::isnan(s.store.GetFloat("nan", 7)));
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(s.store.GetString("text" + std::to_string(i), "?"), texts[i]) << i;
    EXPECT_EQ(s.store.GetString(texts[i] + "#key", "?"), "key " + std::to_string(i)) << i;
  }
  EXPECT_EQ(s.store.GetString("replaced"), "second");
  EXPECT_EQ(s.store.GetInt("replaced", -5), -5);
  EXPECT_FALSE(s.store.HasKey("never written"));
}

// An edited profile may hold any SQLite integer where the game keeps an int.
TEST(SqliteStore, AStoredNumberWiderThanAnIntIsHeldToTheNearestEndNotCutToItsLowBits) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  {
    // Opened and closed at once just to have the store create its kv table, which the raw inserts
    // below need.
    auto r = pf::OpenSqliteStore(path);
    ASSERT_TRUE(r.store) << r.error;
  }
  struct Case {
    const char* key;
    // Both are 64 bits wide so that a row can hold numbers and tags the store itself would not
    // write.
    sqlite3_int64 type, value;
    int read;  // 7: absent
  };
  // Each wide value shows which rule was used: 2^32 + 5 cut to its low 32 bits would read 5, and
  // 2^40 would read 0, where INT_MAX is expected.
  const Case cases[] = {
      {"largest", 0, INT_MAX, INT_MAX},
      {"smallest", 0, INT_MIN, INT_MIN},
      {"2^31", 0, 1LL << 31, INT_MAX},
      {"2^32 + 5", 0, (1LL << 32) + 5, INT_MAX},
      {"2^40", 0, 1LL << 40, INT_MAX},
      {"largest 64-bit", 0, LLONG_MAX, INT_MAX},
      {"-2^31 - 1", 0, -(1LL << 31) - 1, INT_MIN},
      {"smallest 64-bit", 0, LLONG_MIN, INT_MIN},
      // A type tag is read whole too: 2^32 is no int tag, though its low bits are 0.
      {"tag 2^32", 1LL << 32, 5, 7},
      {"tag -2^32", -(1LL << 32), 5, 7},
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* put = nullptr;
  // SQLite never counts a TEXT equal to a BLOB, even with the same bytes, so the key is cast to a
  // BLOB to be found by the store's lookup.
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO kv(key, type, value) VALUES(CAST(?1 AS BLOB), ?2, ?3)", -1, &put, nullptr),
            SQLITE_OK);
  for (const Case& c : cases) {
    // SQLITE_STATIC makes no copy of the key. That holds here because the keys are literals, which
    // outlive the step.
    sqlite3_bind_text(put, 1, c.key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(put, 2, c.type);
    sqlite3_bind_int64(put, 3, c.value);
    EXPECT_EQ(sqlite3_step(put), SQLITE_DONE) << c.key;
    // A statement must be reset before it can be bound and run again for the next row.
    sqlite3_reset(put);
  }
  sqlite3_finalize(put);
  sqlite3_close(db);

  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  StoreOver s(std::move(r.store));
  // The default 7 stands for "not found", which is what the rows with a tag of 2^32 or -2^32 must
  // give.
  for (const Case& c : cases) EXPECT_EQ(s.store.GetInt(c.key, 7), c.read) << c.key;
}

TEST(SqliteStore, WriteIsOnDiskWhenItReturns) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  std::string error;
  // The fields are the type, the int, the float and the text; only the one that matches the type
  // carries the value.
  pf::StoreBackend::Entry e{pf::StoreBackend::Type::Int, 42, 0, {}};
  ASSERT_TRUE(r.store->Write("GameCash", e, error)) << error;
  // Another connection sees it at once, while the first is still open.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = CAST('GameCash' AS BLOB)", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 42);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(SqliteStore, ASecondOpenIsRefusedWhileTheFirstIsOpen) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  auto first = pf::OpenSqliteStore(path);
  ASSERT_TRUE(first.store) << first.error;
  auto second = pf::OpenSqliteStore(path);
  EXPECT_FALSE(second.store);
  EXPECT_NE(second.error.find("in use"), std::string::npos) << second.error;
  EXPECT_NE(second.error.find(path), std::string::npos) << second.error;
  // Closing the first store must be enough to open again, which shows that the refusal came from
  // the open store and not from something left on disk.
  first.store.reset();
  auto third = pf::OpenSqliteStore(path);
  EXPECT_TRUE(third.store) << third.error;
}

TEST(SqliteStore, ASecondOpenFromAnotherProcessIsRefused) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  auto first = pf::OpenSqliteStore(path);
  ASSERT_TRUE(first.store) << first.error;
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child has to leave through _exit. Returning would run TempDir's destructor and delete the
  // folder under the parent, and then go on with the remaining tests in a second process. Its exit
  // status carries the verdict: 0 when the open was refused for the right reason.
  if (pid == 0) {
    auto second = pf::OpenSqliteStore(path);
    ::_exit(!second.store && second.error.find("in use") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Checked first, because the exit status means nothing for a child that a signal ended.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SqliteStore, CreatesTheFolderOfTheProfile) {
  TempDir dir;
  // Only the temporary folder exists yet, so three levels have to be made.
  std::string path = dir.File("a/b/c/profile.db");
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  EXPECT_TRUE(fs::exists(path));
}

TEST(SqliteStore, AFileThatIsNoDatabaseIsMovedAsideAndAFreshProfileStarts) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  const std::string junk = "this is not a database, just some bytes that someone left here\n";
  WriteFile(path, junk);
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  ASSERT_FALSE(r.movedAside.empty());
  EXPECT_NE(r.movedAside, path);
  EXPECT_EQ(ReadFile(r.movedAside), junk) << "kept, never deleted";
  // The fresh profile must be empty and, as the next lines check, writable and sound.
  EXPECT_FALSE(r.store->Read("anything"));
  std::string error;
  EXPECT_TRUE(r.store->Write("k", {pf::StoreBackend::Type::Int, 1, 0, {}}, error)) << error;
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

TEST(SqliteStore, ADamagedDatabaseIsMovedAsideUnderANewNameEachTime) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  // Both rounds damage the file at the same path. The second starts from the fresh profile that
  // the first one left, so its damaged file must get another name or it would replace the one
  // already set aside.
  for (int round = 0; round < 2; ++round) {
    {
      auto r = pf::OpenSqliteStore(path);
      ASSERT_TRUE(r.store) << r.error;
      StoreOver s(std::move(r.store));
      // Thirty texts of 2000 bytes make about 60000 bytes, enough pages beyond the first to
      // damage.
      for (int i = 0; i < 30; ++i) s.store.SetString("key" + std::to_string(i), std::string(2000, 'a' + i % 26));
    }
    // Scribble over the pages after the header.
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 8192u);
    // Every seventh byte from offset 4096 on is overwritten. The start of the file still says it
    // is a SQLite database, so unlike plain junk it is found out only through its pages.
    for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
    // The -wal file is removed right after, or SQLite could take whole pages from it in place of
    // the damaged ones.
    WriteFile(path, bytes);
    ::unlink((path + "-wal").c_str());
    auto r = pf::OpenSqliteStore(path);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_FALSE(r.movedAside.empty());
    EXPECT_FALSE(r.store->Read("key1"));
  }
  int aside = 0;
  // Only main files are counted. A -wal or -shm companion set aside under the same mark would make
  // one damaged profile count as several.
  for (auto& entry : fs::directory_iterator(dir.path))
    if (std::string name = entry.path().filename().string();
        name.find(".unreadable-") != std::string::npos && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos)
      ++aside;
  EXPECT_GE(aside, 2) << "both damaged files are kept";
}

TEST(SqliteStore, ADatabaseOfAnotherProgramIsMovedAside) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // This file is a sound SQLite database, so a check for damage alone would accept it; what gives
  // it away is its tables.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE photos(id INTEGER PRIMARY KEY, data BLOB)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  EXPECT_FALSE(r.movedAside.empty());
}

TEST(SqliteStore, AProfileTableOfAnotherShapeIsMovedAside) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The table has the right name but lacks the key, type and value columns, so looking for the
  // name alone would not be enough.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv(name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  EXPECT_FALSE(r.movedAside.empty());
}

TEST(SqliteStore, AnEmptyFileIsAFreshProfile) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  // SQLite itself treats a file of zero bytes as a new database, so there is nothing in it worth
  // setting aside.
  WriteFile(path, "");
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  EXPECT_TRUE(r.movedAside.empty());
}

// A child process writes without end and reports each number through a pipe once its writes have
// returned. The parent kills it at some point, reopens the profile and demands everything that was
// reported. Four rounds on one file also check that a recovered profile can be written and killed
// again.
TEST(SqliteStore, KilledWhileWritingLosesNoCompletedWrite) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  int next = 0;  // keys k0..k(next-1) were reported written
  for (int round = 0; round < 4; ++round) {
    int fds[2];
    // Made before the fork, so that both processes hold its ends.
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      auto r = pf::OpenSqliteStore(path);
      // Each way the writer can fail has its own exit status: 3 for opening, 4 for a write, 5 for
      // the report. The parent prints it if the writer ends before the kill.
      if (!r.store) ::_exit(3);
      std::string error;
      // The loop has no end; only the kill stops it. It goes on from next so that every round adds
      // new keys.
      for (int i = next;; ++i) {
        // Long values make each write span several pages.
        pf::StoreBackend::Entry e{pf::StoreBackend::Type::String, 0, 0, std::to_string(i) + std::string(3000, 'v')};
        if (!r.store->Write("k" + std::to_string(i), e, error)) ::_exit(4);
        pf::StoreBackend::Entry n{pf::StoreBackend::Type::Int, i, 0, {}};
        // Seven keys are overwritten in turn, so replacing a value is tested under the kill as
        // well as adding one.
        if (!r.store->Write("n" + std::to_string(i % 7), n, error)) ::_exit(4);
        // Sent only after both writes returned, which is what makes a reported number a promise.
        // An int is far below the size a pipe writes in one piece, so the parent never reads half
        // of one.
        if (::write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(5);
      }
    }
    ::close(fds[1]);
    // Let it write a varying number of times, then kill it: by then it is inside its next writes.
    int reported = -1, v = 0;
    // The rounds wait for 20, 35, 50 and 65 reports.
    const int before = 20 + round * 15;
    for (int got = 0; got < before && ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v); ++got)
      reported = v;
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << WEXITSTATUS(status);
    while (::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) reported = v;
    ::close(fds[0]);
    // Reports still in the pipe at the kill were read too, since their writes had also returned.
    // At least one new report must have come, or the round tested nothing.
    ASSERT_GE(reported, next) << "round " << round;

    auto r = pf::OpenSqliteStore(path);
    ASSERT_TRUE(r.store) << r.error;
    EXPECT_TRUE(r.movedAside.empty()) << "a killed writer never corrupts the profile";
    // Starts from 0 and not from next, so that writes of earlier rounds must survive the later
    // kills too.
    for (int i = 0; i <= reported; ++i) {
      auto e = r.store->Read("k" + std::to_string(i));
      ASSERT_TRUE(e) << "k" << i << " was reported written (round " << round << ")";
      EXPECT_EQ(e->s, std::to_string(i) + std::string(3000, 'v'));
    }
    for (int m = 0; m < 7; ++m) {
      // The counters hold the last reported value of their residue, or a later one.
      int last = -1;
      // Walks back to the newest reported number with this residue. With 24 reported and m = 5
      // that is 19, as 19 % 7 = 5.
      for (int i = reported; i >= 0 && last < 0; --i)
        if (i % 7 == m) last = i;
      if (last < 0) continue;
      auto e = r.store->Read("n" + std::to_string(m));
      ASSERT_TRUE(e);
      // The writer may have been killed after a further write it had not yet reported, so a larger
      // value is right too.
      EXPECT_GE(e->i, last);
    }
    r.store.reset();
    EXPECT_EQ(IntegrityCheck(path), "ok");
    // The child may already have written this key without reporting it; the next round then writes
    // the same text over it.
    next = reported + 1;
  }
}

TEST(SqliteStore, DefaultProfilePathFollowsTheXdgConvention) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied before the first setenv, which may overwrite or free what getenv pointed to. After that
  // the two pointers serve only to tell whether a variable was set.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  ::setenv("XDG_DATA_HOME", "/data/me", 1);
  EXPECT_EQ(pf::DefaultProfilePath(), "/data/me/dialbrawl/profile.db");
  ::setenv("HOME", "/home/me", 1);
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the convention says
  EXPECT_EQ(pf::DefaultProfilePath(), "/home/me/.local/share/dialbrawl/profile.db");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(pf::DefaultProfilePath(), "/home/me/.local/share/dialbrawl/profile.db");
  // If it was not set before, nothing is left to do, since the test has just unset it.
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  else ::unsetenv("HOME");
}

namespace {
// A backend that refuses every write, as a full disk would.
class FullDisk : public pf::StoreBackend {
 public:
  std::optional<Entry> Read(std::string_view) override { return std::nullopt; }
  // The text goes back through error, and the test below looks for it in the log together with the
  // key.
  bool Write(std::string_view, const Entry&, std::string& error) override {
    error = "disk full";
    return false;
  }
};
}  // namespace

TEST(Store, AFailedWriteIsReportedInTheLog) {
  pf::World w;
  pftest::TraceLog log(w);
  w.store().SetBackend(std::make_unique<FullDisk>());
  w.store().SetInt("GameCash", 5);
  EXPECT_EQ(log.LogCount("disk full"), 1);
  EXPECT_EQ(log.LogCount("GameCash"), 1);
}

// --- writes that belong together ---

namespace {
// A backend over memory that records the calls it gets and fails writes while `full`.
class Recording : public pf::StoreBackend {
 public:
  std::vector<std::string> calls;
  // Set by the tests at any moment, also in the middle of a group.
  bool full = false;
  std::optional<Entry> Read(std::string_view key) override {
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  bool Write(std::string_view key, const Entry& value, std::string& error) override {
    // Recorded before the check for a full disk, so calls lists refused writes too.
    calls.push_back("write " + std::string(key));
    if (full) {
      error = "disk full";
      return false;
    }
    // Keeps what the key held before the group, so only the first write to it counts: if a group
    // takes 300 to 50 and then to 20, undo_ still holds 300. It has to happen before values_
    // changes on the next line.
    if (open_ && !undo_.count(std::string(key))) undo_[std::string(key)] = Read(key);
    values_[std::string(key)] = value;
    return true;
  }
  bool Begin(std::string&) override {
    calls.push_back("begin");
    open_ = true;
    return true;
  }
  bool Commit(std::string& error) override {
    calls.push_back("commit");
    // A failed commit leaves open_ and undo_ as they are, so a rollback can still put the old
    // values back.
    if (full) {
      error = "disk full";
      return false;
    }
    open_ = false;
    undo_.clear();
    return true;
  }
  void Rollback() override {
    calls.push_back("rollback");
    // A key that had a value gets it back, and a key that was new in the group is erased, so that
    // it reads as absent again rather than as empty.
    for (auto& [k, v] : undo_) {
      if (v) {
        values_[k] = *v;
      } else {
        values_.erase(k);
      }
    }
    undo_.clear();
    open_ = false;
  }

 private:
  std::map<std::string, Entry> values_;
  // An empty optional marks a key that did not exist before the group.
  std::map<std::string, std::optional<Entry>> undo_;
  bool open_ = false;
};
}  // namespace

TEST(Store, NestedGroupsAreOneChangeCommittedWhenTheOutermostEnds) {
  pf::World w;
  auto owned = std::make_unique<Recording>();
  // Taken before the pointer is moved into the store, so the test can still steer and inspect the
  // backend. It is good only while the store keeps this backend.
  Recording& rec = *owned;
  w.store().SetBackend(std::move(owned));
  {
    pf::Store::Transaction outer(w.store());
    w.store().SetInt("GameCash", 50);
    {
      pf::Store::Transaction inner(w.store());
      w.store().SetInt("KnightPlayer", 1);
      EXPECT_EQ(w.store().GetInt("KnightPlayer"), 1) << "a group's writes read back at once";
    }
    EXPECT_EQ(rec.calls.back(), "write KnightPlayer") << "the inner scope commits nothing";
    w.store().SetInt("SelectedPlayer", 2);
  }
  // The whole list is compared, so an extra begin or commit from the inner scope would show here.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"begin", "write GameCash", "write KnightPlayer",
                                                  "write SelectedPlayer", "commit"}));
}

TEST(Store, AFailedGroupKeepsNoneOfItsWritesAndIsReportedOnceWithItsKeys) {
  pf::World w;
  pftest::TraceLog log(w);
  auto owned = std::make_unique<Recording>();
  Recording& rec = *owned;
  w.store().SetBackend(std::move(owned));
  // Written outside the group, so this is the value the rollback has to bring back.
  w.store().SetInt("GameCash", 300);
  {
    pf::Store::Transaction purchase(w.store());
    w.store().SetInt("GameCash", 50);
    // The disk fills up after the group has already written 50, so there is a change to undo and
    // not just a write that never happened.
    rec.full = true;
    w.store().SetInt("KnightPlayer", 1);
    w.store().SetInt("SelectedPlayer", 2);
  }
  EXPECT_EQ(rec.calls.back(), "rollback");
  // This key never reaches the backend, yet the log message checked below names it, because it was
  // part of the same lost change.
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "write SelectedPlayer"), 0)
      << "after one failure the rest of the group is not written";
  EXPECT_EQ(w.store().GetInt("GameCash"), 300) << "the cash is not spent";
  EXPECT_FALSE(w.store().HasKey("KnightPlayer"));
  EXPECT_EQ(log.LogCount("\"GameCash\", \"KnightPlayer\" and \"SelectedPlayer\" together: disk full"), 1);
}

// The sounds that answer purchases keep what they read until the revision moves, so a
// change that does not move it would go unheard.
TEST(Store, TheRevisionMovesWithEveryChangeAndNotWithReads) {
  pf::World w;
  auto owned = std::make_unique<Recording>();
  Recording& rec = *owned;
  pf::Store& store = w.store();
  uint64_t seen = store.Revision();
  // Also takes the current revision as the new mark, so each check covers only what happened since
  // the one before.
  auto moved = [&] {
    bool m = store.Revision() != seen;
    seen = store.Revision();
    return m;
  };
  store.SetBackend(std::move(owned));
  EXPECT_TRUE(moved()) << "a new backend";
  store.GetInt("GameCash");
  store.HasKey("GameCash");
  EXPECT_FALSE(moved()) << "reads";
  store.SetInt("GameCash", 300);
  EXPECT_TRUE(moved()) << "a write";
  {
    pf::Store::Transaction purchase(store);
    store.SetInt("GameCash", 50);
    EXPECT_TRUE(moved()) << "a write in a group";
    rec.full = true;
    store.SetInt("KnightPlayer", 1);
    // Called only to move the mark past the failed write. The check after the scope then answers
    // for the rollback alone.
    moved();
  }
  // This read cannot disturb the check below it, as reads were shown above to leave the revision
  // alone.
  EXPECT_EQ(store.GetInt("GameCash"), 300);
  EXPECT_TRUE(moved()) << "a rolled-back group puts the old cash back";
  rec.full = true;
  store.SetInt("GameCash", 7);
  EXPECT_TRUE(moved()) << "a failed write may have changed what reads give";
}

TEST(Store, SavesThatKeepFailingAreReportedOnceUntilOneWorksAgain) {
  pf::World w;
  pftest::TraceLog log(w);
  auto owned = std::make_unique<Recording>();
  Recording& rec = *owned;
  w.store().SetBackend(std::move(owned));
  rec.full = true;
  // Five single failures and then a failed group must give one report between them, so a group
  // does not count as a new kind of failure.
  for (int i = 0; i < 5; ++i) w.store().SetInt("GameCash", i);
  {
    pf::Store::Transaction claim(w.store());
    w.store().SetInt("GameCash", 10);
    w.store().SetInt("GameLevel", 2);
  }
  EXPECT_EQ(log.LogCount("could not save"), 1);
  rec.full = false;
  // A save that works ends the silence, so the failure after it is reported again and the count
  // goes to 2.
  w.store().SetInt("GameCash", 7);
  EXPECT_EQ(w.store().GetInt("GameCash"), 7) << "the game goes on saving once it can";
  rec.full = true;
  w.store().SetInt("GameCash", 8);
  EXPECT_EQ(log.LogCount("could not save"), 2) << "a new failure after a working save is said again";
  // The 8 was refused, so the last value that was saved still reads back.
  EXPECT_EQ(w.store().GetInt("GameCash"), 7);
}

TEST(SqliteStore, AGroupIsOnDiskWhenItEndsAndReadsSeeItBefore) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  StoreOver s(std::move(r.store));
  // Opens a connection of its own for each look, so it sees only what has been committed and not
  // the store's unfinished group. Gives -1 for a key that is not there.
  auto onDisk = [&](const char* key) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    std::string sql = std::string("SELECT value FROM kv WHERE key = CAST('") + key + "' AS BLOB)";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
  };
  s.store.SetInt("GameCash", 300);
  {
    pf::Store::Transaction purchase(s.store);
    s.store.SetInt("GameCash", 150);
    s.store.SetInt("KnightPlayer", 1);
    // The store's own reads see 150 while the other connection still finds 300: the group is
    // visible inside and hidden outside until it ends.
    EXPECT_EQ(s.store.GetInt("GameCash"), 150);
    EXPECT_EQ(s.store.GetInt("KnightPlayer"), 1);
    EXPECT_EQ(onDisk("GameCash"), 300) << "nothing of the group is on disk before it ends";
    EXPECT_EQ(onDisk("KnightPlayer"), -1);
  }
  EXPECT_EQ(onDisk("GameCash"), 150);
  EXPECT_EQ(onDisk("KnightPlayer"), 1);
  EXPECT_TRUE(s.warnings.empty());
}

TEST(SqliteStore, KilledDuringPurchasesLeavesNoneTorn) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  // Purchase i leaves kStart - kPrice * i in cash and i items, so after three the cash is 999970.
  // A kill that kept only part of a purchase breaks that sum.
  constexpr int kStart = 1000000, kPrice = 10;
  int next = 0;
  for (int round = 0; round < 4; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      auto r = pf::OpenSqliteStore(path);
      if (!r.store) ::_exit(3);
      StoreOver s(std::move(r.store));
      // Items already holds next, so the first new purchase is one more.
      for (int i = next + 1;; ++i) {
        {
          // Cash, then the item: a long value between them widens the window a kill can land in.
          pf::Store::Transaction purchase(s.store);
          s.store.SetInt("GameCash", kStart - kPrice * i);
          s.store.SetString("Receipt", std::to_string(i) + std::string(6000, 'r'));
          s.store.SetInt("Items", i);
        }
        // The group was committed at the brace above, so a failure has been logged by now. Only a
        // purchase that was kept goes on to be reported.
        if (!s.warnings.empty()) ::_exit(4);
        if (::write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(5);
      }
    }
    ::close(fds[1]);
    // Starts from next, so even without a new report this round still demands the purchases of the
    // earlier ones.
    int reported = next, v = 0;
    for (int got = 0; got < 15 + round * 10 && ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v); ++got)
      reported = v;
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the buyer ended by itself with status " << WEXITSTATUS(status);
    while (::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) reported = v;
    ::close(fds[0]);

    auto r = pf::OpenSqliteStore(path);
    ASSERT_TRUE(r.store) << r.error;
    StoreOver s(std::move(r.store));
    int items = s.store.GetInt("Items");
    // The last purchase may have been committed just before the kill and never reported, so there
    // can be more items than reports but never fewer.
    EXPECT_GE(items, reported) << "a purchase reported made is kept";
    EXPECT_EQ(s.store.GetInt("GameCash", kStart), kStart - kPrice * items) << "round " << round;
    // The receipt starts with its number followed by an r. For 12 items the first three characters
    // must be "12r", and the r tells 12 from the start of 123.
    EXPECT_EQ(s.store.GetString("Receipt").substr(0, std::to_string(items).size() + 1),
              std::to_string(items) + "r");
    // Goes on from what the profile holds and not from the last report, since a purchase can be
    // kept without having been reported.
    next = items;
  }
}

// --- the lock ---

TEST(SqliteStore, EveryNameOfAHeldProfileIsRefused) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  auto first = pf::OpenSqliteStore(path);
  ASSERT_TRUE(first.store) << first.error;
  ASSERT_EQ(::link(path.c_str(), dir.File("hard.db").c_str()), 0);
  ASSERT_EQ(::symlink(path.c_str(), dir.File("soft.db").c_str()), 0);
  // The folder must exist for "sub/../profile.db" to lead anywhere.
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  // A hard link, a symbolic link and a roundabout path all lead to the file that is open, so a
  // lock that compared the spelling of paths would miss them.
  for (const std::string& alias : {dir.File("hard.db"), dir.File("soft.db"), dir.File("sub/../profile.db")}) {
    SCOPED_TRACE(alias);
    // Tried here in the same process and below in another one, because some kinds of file lock do
    // not hold between two opens of one process.
    auto here = pf::OpenSqliteStore(alias);
    EXPECT_FALSE(here.store);
    EXPECT_NE(here.error.find("in use"), std::string::npos) << here.error;
    // The message names the path the caller gave, not the one the store was first opened by.
    EXPECT_NE(here.error.find(alias), std::string::npos) << here.error;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // As in the other forked tests, the child ends by _exit so that it does not delete the folder
    // it shares with the parent.
    if (pid == 0) {
      auto there = pf::OpenSqliteStore(alias);
      ::_exit(!there.store && there.error.find("in use") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another game is refused too";
  }
  // The holder is untouched by the refusals, and its lock goes when it closes. A second name
  // of the file (a hard link) is refused even then: the journal a killed game leaves is
  // named after the one name and would be missed by the other; another path to the one
  // name (a symbolic link) is the same profile.
  std::string error;
  EXPECT_TRUE(first.store->Write("GameCash", {pf::StoreBackend::Type::Int, 5, 0, {}}, error)) << error;
  first.store.reset();
  auto linked = pf::OpenSqliteStore(dir.File("hard.db"));
  EXPECT_FALSE(linked.store);
  EXPECT_NE(linked.error.find("hard links"), std::string::npos) << linked.error;
  // With the extra name gone the file has a single hard link again, and the symbolic link to it is
  // accepted.
  ASSERT_EQ(::unlink(dir.File("hard.db").c_str()), 0);
  auto again = pf::OpenSqliteStore(dir.File("soft.db"));
  ASSERT_TRUE(again.store) << again.error;
  auto cash = again.store->Read("GameCash");
  ASSERT_TRUE(cash);
  // The 5 was written through the plain path and is read through the symbolic link, so both lead
  // to one profile.
  EXPECT_EQ(cash->i, 5);
}

TEST(SqliteStore, AnUnreadableProfileMovedAsideLeavesTheFreshOneLocked) {
  TempDir dir;
  std::string path = dir.File("profile.db");
  WriteFile(path, "not a profile at all, some words");
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  ASSERT_FALSE(r.movedAside.empty());
  // The lock has to be on the new file now at path. One still held on the renamed junk would let
  // this second open through.
  auto second = pf::OpenSqliteStore(path);
  EXPECT_FALSE(second.store);
  EXPECT_NE(second.error.find("in use"), std::string::npos) << second.error;
  // The old file is nobody's now.
  auto old = pf::OpenSqliteStore(r.movedAside);
  // The junk may be opened or refused for another reason; the one answer that is wrong is that it
  // is in use.
  EXPECT_TRUE(old.store || old.error.find("in use") == std::string::npos) << old.error;
}

// --- paths that are not a profile ---

TEST(SqliteStore, AFolderIsRefusedAndNeitherRenamedNorWrittenInto) {
  TempDir dir;
  std::string folder = dir.File("Documents");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  WriteFile(folder + "/letter.txt", "dear ...");
  // The same folder with and without a trailing slash, as both spellings may be given.
  for (const std::string& path : {folder, folder + "/"}) {
    auto r = pf::OpenSqliteStore(path);
    EXPECT_FALSE(r.store);
    // Tells a path that can never be a profile from a passing trouble such as a full disk, where
    // the test further down expects false.
    EXPECT_TRUE(r.pathIsWrong);
    EXPECT_NE(r.error.find("is a folder"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(folder), std::string::npos) << r.error;
  }
  // One entry in each folder: nothing was renamed or made beside Documents, and nothing was added
  // next to the letter.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(ReadFile(folder + "/letter.txt"), "dear ...");
}

// --- a full disk ---

namespace {
// A small tmpfs of its own, filled up on demand. Mounting needs privileges a test may not
// have; the cases skip then.
class SmallDisk : public ::testing::Test {
 protected:
  TempDir dir;
  // TearDown runs even when SetUp skips, and this keeps it from unmounting what was never mounted.
  bool mounted = false;
  void SetUp() override {
    if (::mount("tmpfs", dir.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0)
      GTEST_SKIP() << "no small disk to fill: mounting a tmpfs failed (" << std::strerror(errno) << ")";
    mounted = true;
  }
  void TearDown() override {
    // Detaching works even while a file on the disk is still open. It comes before the destructor
    // of dir, which could not remove a folder that is still a mount point.
    if (mounted) ::umount2(dir.path.c_str(), MNT_DETACH);
  }
  std::string File(const std::string& name) const { return dir.File(name); }
  // Writes a filler until not one more byte fits.
  void Fill() {
    int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    // A write that stores part of a block still gives more than 0, so the loop stops only when
    // nothing is taken. The loop after it fills the rest, smaller than a block, byte by byte.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  // Fill has closed the file by then, so removing its name gives the room back at once.
  void Free() { ::unlink(File("filler").c_str()); }
};
}  // namespace

TEST_F(SmallDisk, AFullDiskAtStartLeavesTheProfileWhereItIs) {
  std::string path = File("profile.db");
  {
    auto r = pf::OpenSqliteStore(path);
    ASSERT_TRUE(r.store) << r.error;
    StoreOver s(std::move(r.store));
    s.store.SetInt("GameCash", 4321);
    s.store.SetInt("GameLevel", 9);
  }
  // Read after the store has closed, so it is the finished file that must stay the same byte for
  // byte.
  std::string before = ReadFile(path);
  Fill();
  auto r = pf::OpenSqliteStore(path);
  EXPECT_FALSE(r.store) << "a full disk is reported, not taken for a damaged profile";
  EXPECT_FALSE(r.pathIsWrong);
  EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("left as it is"), std::string::npos) << r.error;
  EXPECT_TRUE(r.movedAside.empty());
  // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
  EXPECT_TRUE(ReadFile(path) == before);
  for (auto& e : fs::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename().string().find(".unreadable-"), std::string::npos) << e.path();
  Free();
  auto later = pf::OpenSqliteStore(path);
  ASSERT_TRUE(later.store) << later.error;
  StoreOver s(std::move(later.store));
  EXPECT_EQ(s.store.GetInt("GameCash"), 4321) << "the next start, with room again, has the profile";
  EXPECT_EQ(s.store.GetInt("GameLevel"), 9);
}

TEST_F(SmallDisk, AFailedStartRemovesTheFoldersItMade) {
  // Made before the disk is filled, so it stands for a folder the store found there and must not
  // remove.
  ASSERT_EQ(::mkdir(File("kept").c_str(), 0700), 0);
  Fill();
  std::string path = File("kept/new/deeper/profile.db");
  auto r = pf::OpenSqliteStore(path);
  EXPECT_FALSE(r.store);
  EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
  EXPECT_TRUE(fs::exists(File("kept"))) << "a folder that was there stays";
  EXPECT_FALSE(fs::exists(File("kept/new"))) << "the folders made for it go";
}

TEST_F(SmallDisk, AWriteFailingMidGameIsSaidOnceAndLosesNoEarlierWrite) {
  std::string path = File("profile.db");
  auto r = pf::OpenSqliteStore(path);
  ASSERT_TRUE(r.store) << r.error;
  {
    StoreOver s(std::move(r.store));
    s.store.SetInt("GameCash", 300);
    s.store.SetInt("GameLevel", 4);
    Fill();
    // Each text is far larger than any room left after Fill, so these writes cannot succeed by
    // luck.
    const std::string big(200000, 'x');
    for (int i = 0; i < 3; ++i) s.store.SetString("Big" + std::to_string(i), big);
    {
      pf::Store::Transaction purchase(s.store);
      // The cash alone is small, but the group also holds the big item, so neither may be kept.
      s.store.SetInt("GameCash", 50);
      s.store.SetString("BigItem", big);
    }
    // Three single writes and one group fail here, and the one warning names Big0, the first of
    // them.
    ASSERT_EQ(s.warnings.size(), 1u) << "said once, not once per write";
    EXPECT_NE(s.warnings[0].find("Big0"), std::string::npos) << s.warnings[0];
    EXPECT_FALSE(s.store.HasKey("Big0"));
    EXPECT_EQ(s.store.GetInt("GameCash"), 300) << "the failed purchase spent nothing";
    EXPECT_EQ(s.store.GetInt("GameLevel"), 4) << "the game goes on with what was saved";
  }
  Free();
  // The store closed at the brace above and there is room again, so this reads what really reached
  // the disk and not what the running store remembered.
  auto again = pf::OpenSqliteStore(path);
  ASSERT_TRUE(again.store) << again.error;
  StoreOver s(std::move(again.store));
  EXPECT_EQ(s.store.GetInt("GameCash"), 300);
  EXPECT_EQ(s.store.GetInt("GameLevel"), 4);
  EXPECT_FALSE(s.store.HasKey("BigItem"));
  EXPECT_EQ(IntegrityCheck(path), "ok");
}
