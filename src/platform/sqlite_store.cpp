#include "platform/sqlite_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>

#include <sqlite3.h>

namespace pf {

namespace {

bool Exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return true;
  std::string at;
  size_t i = 0;
  while (i != std::string::npos) {
    i = dir.find('/', i + 1);
    at = dir.substr(0, i);
    if (at.empty()) continue;
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

class SqliteStore : public StoreBackend {
 public:
  SqliteStore(sqlite3* db, int lockFd) : db_(db), lockFd_(lockFd) {}
  // The store holds the profile's lock from now on and releases it when closed.
  void AdoptLock(int fd) { lockFd_ = fd; }
  ~SqliteStore() override {
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
  }

  bool Prepare(std::string& error) {
    const char* sql =
        "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
    if (sqlite3_prepare_v2(db_, sql, -1, &upsert_, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    // Everything is read once; from then on this game is the only writer (it holds the lock).
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM kv", -1, &all, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(all, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(all, 0)));
      Entry e{static_cast<Type>(sqlite3_column_int(all, 1)), 0, 0, {}};
      switch (e.type) {
        case Type::Int:
          e.i = sqlite3_column_int(all, 2);
          break;
        case Type::Float:
          // SQLite keeps no NaN: it is written as NULL.
          e.f = sqlite3_column_type(all, 2) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                          : static_cast<float>(sqlite3_column_double(all, 2));
          break;
        case Type::String:
          e.s.assign(reinterpret_cast<const char*>(sqlite3_column_blob(all, 2)),
                     static_cast<size_t>(sqlite3_column_bytes(all, 2)));
          break;
        default:
          continue;
      }
      cache_[std::move(key)] = std::move(e);
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    return true;
  }

  std::optional<Entry> Read(std::string_view key) override {
    auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
  }

  bool Write(std::string_view key, const Entry& value, std::string& error) override {
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    // Keys and values only ever travel as bound parameters.
    sqlite3_bind_blob(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(value.type));
    switch (value.type) {
      case Type::Int:
        sqlite3_bind_int(upsert_, 3, value.i);
        break;
      case Type::Float:
        if (std::isnan(value.f)) {
          sqlite3_bind_null(upsert_, 3);
        } else {
          sqlite3_bind_double(upsert_, 3, value.f);
        }
        break;
      case Type::String:
        sqlite3_bind_blob(upsert_, 3, value.s.data(), static_cast<int>(value.s.size()), SQLITE_TRANSIENT);
        break;
    }
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    if (rc != SQLITE_DONE) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    cache_[std::string(key)] = value;
    return true;
  }

 private:
  sqlite3* db_;
  int lockFd_;
  sqlite3_stmt* upsert_ = nullptr;
  std::map<std::string, Entry, std::less<>> cache_;
};

// Is the file a readable profile? Missing files are fine (a fresh profile).
bool Readable(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  bool ok = false;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* r = sqlite3_column_text(st, 0);
    ok = r && std::strcmp(reinterpret_cast<const char*>(r), "ok") == 0;
  }
  sqlite3_finalize(st);
  if (ok) {
    // A database of some other program is not a profile either.
    const char* sql = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'kv'";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      ok = sqlite3_column_int(st, 0) == 0;
    else
      ok = false;
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return ok;
}

std::string MoveAside(const std::string& path) {
  std::string base = path + ".unreadable-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  std::string target = base;
  for (int n = 2; Exists(target); ++n) target = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), target.c_str()) != 0) return {};
  for (const char* side : {"-wal", "-shm"}) {
    std::string from = path + side;
    if (Exists(from)) ::rename(from.c_str(), (target + side).c_str());
  }
  return target;
}

// Opens the profile database at `path` and reads it whole; null, with `error`, when it cannot.
std::unique_ptr<SqliteStore> OpenDatabase(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = "cannot open the profile " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  auto store = std::make_unique<SqliteStore>(db, -1);
  // WAL with full synchronisation: each write is one transaction, on disk when it returns,
  // and a process killed at any moment leaves a consistent file.
  const char* setup =
      "PRAGMA journal_mode = WAL;"
      "PRAGMA synchronous = FULL;"
      "CREATE TABLE IF NOT EXISTS kv(key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;";
  char* err = nullptr;
  if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
    error = "cannot prepare the profile " + path + ": " + (err ? err : "unknown error");
    sqlite3_free(err);
    return nullptr;
  }
  if (!store->Prepare(error)) {
    error = "cannot read the profile " + path + ": " + error;
    return nullptr;
  }
  return store;
}

}  // namespace

std::string DefaultProfilePath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string dir;
  if (xdg && *xdg == '/') {
    dir = xdg;
  } else {
    const char* home = std::getenv("HOME");
    dir = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return dir + "/dialbrawl/profile.db";
}

SqliteOpenResult OpenSqliteStore(const std::string& path) {
  SqliteOpenResult result;
  if (!MakeDirs(DirOf(path))) {
    result.error = "cannot create the folder of the profile " + path + ": " + std::strerror(errno);
    return result;
  }
  int lockFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) {
    result.error = "cannot open the profile lock " + path + ".lock: " + std::strerror(errno);
    return result;
  }
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd);
    result.error = "the profile " + path + " is in use by another running Dial Brawl; close that game first";
    return result;
  }
  bool existed = Exists(path);
  if (existed && !Readable(path)) {
    result.movedAside = MoveAside(path);
    if (result.movedAside.empty()) {
      ::close(lockFd);
      result.error = "the profile " + path + " is unreadable and could not be moved aside: " + std::strerror(errno);
      return result;
    }
  }
  std::string error;
  std::unique_ptr<SqliteStore> store = OpenDatabase(path, error);
  if (!store && existed && result.movedAside.empty()) {
    // A sound database that is not a profile of this shape: kept aside like any unreadable one.
    result.movedAside = MoveAside(path);
    if (!result.movedAside.empty()) store = OpenDatabase(path, error);
  }
  if (!store) {
    ::close(lockFd);
    result.error = error;
    return result;
  }
  store->AdoptLock(lockFd);
  result.store = std::move(store);
  return result;
}

}  // namespace pf
