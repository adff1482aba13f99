// The profile on disk: checks of the path and the file, the lock, moving an
// unreadable file aside, and the SQLite key/value table with grouped writes.
#include "platform/sqlite_store.h"
#include "platform/user_dirs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include <sqlite3.h>

namespace pf {

namespace {

// What went wrong, in SQLite's words and the system's.
std::string Describe(sqlite3* db, int rc) {
  std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int sys = db ? sqlite3_system_errno(db) : 0;
  if (sys != 0) what += std::string(" (") + std::strerror(sys) + ")";
  return what;
}

bool Exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Makes the missing folders of `dir`, outermost first, and lists the ones it made.
bool MakeDirs(const std::string& dir, std::vector<std::string>& made) {
  if (dir.empty()) return true;
  size_t i = 0;
  while (i != std::string::npos) {
    i = dir.find('/', i + 1);
    std::string at = dir.substr(0, i);
    if (at.empty() || at.back() == '/') continue;
    if (::mkdir(at.c_str(), 0700) == 0) {
      made.push_back(at);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return true;
}

// Removes what MakeDirs made, innermost first; a folder something else has filled meanwhile stays.
void RemoveDirs(const std::vector<std::string>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) ::rmdir(it->c_str());
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// --- the lock ---
//
// The lock is taken on the profile file itself, so that every name of it (a hard link,
// a symbolic link, another spelling of the path) finds it held. The profiles this process
// holds are listed by file too: closing any descriptor of a file drops every lock SQLite
// holds on it in this process, so a second open here that finds its file held hands its
// descriptor to the holder, to be closed after the holder's database.

struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

std::mutex& HeldMutex() {
  static std::mutex m;
  return m;
}
struct HeldProfile {
  std::vector<int> parked;  // descriptors of second opens, closed after the holder's database
  std::string given;        // the name the player gave, for messages
  std::string journal;      // the name SQLite names its journal after ("" until the database is open)
};
std::map<FileId, HeldProfile>& Held() {
  static std::map<FileId, HeldProfile> held;
  return held;
}

enum class LockResult { Taken, InUse, Failed };

// Takes the lock of the open profile `fd`. Unless it is taken, `fd` is consumed.
LockResult Lock(int fd, FileId& id, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return LockResult::Failed;
  }
  id = {st.st_dev, st.st_ino};
  std::lock_guard<std::mutex> guard(HeldMutex());
  auto it = Held().find(id);
  if (it != Held().end()) {
    it->second.parked.push_back(fd);
    return LockResult::InUse;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return LockResult::InUse;
    error = std::strerror(e);
    return LockResult::Failed;
  }
  Held()[id];
  return LockResult::Taken;
}

// Notes the names of the held profile `id` once its database is open.
void NameHeld(const FileId& id, const std::string& given, const char* journal) {
  std::lock_guard<std::mutex> guard(HeldMutex());
  auto it = Held().find(id);
  if (it == Held().end()) return;
  it->second.given = given;
  it->second.journal = journal ? journal : "";
}

void Unlock(const FileId& id, int fd) {
  std::lock_guard<std::mutex> guard(HeldMutex());
  auto it = Held().find(id);
  if (it != Held().end()) {
    for (int parked : it->second.parked) ::close(parked);
    Held().erase(it);
  }
  ::close(fd);  // releases the lock
}

// A held lock, released when it goes out of scope unless it was handed on.
struct HeldLock {
  FileId id{};
  int fd = -1;
  HeldLock() = default;
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }
  void Release() {
    if (fd >= 0) Unlock(id, fd);
    fd = -1;
  }
};

// The name to give SQLite for the file at `path`. A name starting "file:" SQLite would read as a
// URI, naming another file than the one locked here: spelt as a path in the current folder instead.
std::string SqliteName(const std::string& path) {
  return path.rfind("file:", 0) == 0 ? "./" + path : path;
}

// The longest full path SQLite takes for a database, with room for its journal's name beside it.
size_t LongestDatabasePath() {
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  const int most = vfs ? vfs->mxPathname : 512;
  return static_cast<size_t>(std::max(most - 8, 1));  // "-journal"
}

// The upsert every write uses; preparing it also proves the table has the profile's shape.
const char* const kUpsert =
    "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
const char* const kSelectAll = "SELECT key, type, value FROM kv";

class SqliteStore : public StoreBackend {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  // The full name SQLite gives the database, and its journal after it.
  const char* DatabaseName() const { return sqlite3_db_filename(db_, "main"); }
  // The store holds the profile's lock from now on and releases it when closed.
  void AdoptLock(HeldLock& lock) {
    lockId_ = lock.id;
    lockFd_ = lock.fd;
    lock.fd = -1;
  }
  ~SqliteStore() override {
    if (inGroup_) Rollback();
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
    if (lockFd_ >= 0) Unlock(lockId_, lockFd_);
  }

  bool Prepare(std::string& error) {
    if (sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    // Everything is read once; from then on this game is the only writer (it holds the lock).
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, kSelectAll, -1, &all, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(all, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(all, 0)));
      // Read whole: a tag or a value wider than an int (an edited profile) must not be
      // cut to its low 32 bits, where 2^32 would read as 0 and 2^31 as the smallest int.
      sqlite3_int64 type = sqlite3_column_int64(all, 1);
      if (type < 0 || type > static_cast<sqlite3_int64>(Type::String)) continue;
      Entry e{static_cast<Type>(type), 0, 0, {}};
      switch (e.type) {
        case Type::Int:
          // A wider value is held to the largest or smallest int.
          e.i = static_cast<int>(std::clamp<sqlite3_int64>(sqlite3_column_int64(all, 2), std::numeric_limits<int>::min(),
                                                           std::numeric_limits<int>::max()));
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
    assert(upsert_ && "a write before the profile was prepared");
    if (inGroup_ && undo_.find(key) == undo_.end()) undo_.emplace(std::string(key), Read(key));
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
      error = Describe(db_, rc);
      return false;
    }
    cache_[std::string(key)] = value;
    return true;
  }

  // One SQLite transaction: with full synchronisation the commit is on disk when it returns,
  // and a process killed before it leaves none of the group's writes behind.
  bool Begin(std::string& error) override {
    // The store front nests groups itself and opens one transaction for the outermost.
    assert(!inGroup_ && "a transaction begun inside another");
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      error = Describe(db_, rc);
      return false;
    }
    inGroup_ = true;
    undo_.clear();
    return true;
  }

  bool Commit(std::string& error) override {
    assert(inGroup_ && "a transaction committed that was never begun");
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      error = Describe(db_, rc);
      return false;  // the caller rolls back
    }
    inGroup_ = false;
    undo_.clear();
    return true;
  }

  void Rollback() override {
    // A failed write may have ended the transaction already.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    for (auto& [key, old] : undo_) {
      if (old) {
        cache_[key] = std::move(*old);
      } else {
        cache_.erase(key);
      }
    }
    undo_.clear();
    inGroup_ = false;
  }

 private:
  sqlite3* db_;
  FileId lockId_{};
  int lockFd_ = -1;
  sqlite3_stmt* upsert_ = nullptr;
  std::map<std::string, Entry, std::less<>> cache_;
  bool inGroup_ = false;
  // The values the open group replaced (none: the key was absent), restored if it fails.
  std::map<std::string, std::optional<Entry>, std::less<>> undo_;
};

enum class Verdict { Profile, NotAProfile, CannotRead };

// Only what the file itself says counts against it; a failing disk, a lock or a
// permission says nothing about the profile and must never get it moved aside.
bool Damaged(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

// Is the file at `path` a profile? `why` says what kept it from being read, if anything did.
Verdict Examine(const std::string& path, std::string& why) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(SqliteName(path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* st = nullptr;
  auto failed = [&](int code) {
    sqlite3_finalize(st);
    st = nullptr;
    if (Damaged(code)) return Verdict::NotAProfile;
    why = Describe(db, code);
    return Verdict::CannotRead;
  };
  Verdict v = Verdict::Profile;
  bool hasKv = false;
  if (rc != SQLITE_OK) {
    v = failed(rc);
  } else if ((rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr)) != SQLITE_OK) {
    v = failed(rc);
  } else if ((rc = sqlite3_step(st)) != SQLITE_ROW) {
    v = failed(rc);
  } else {
    const unsigned char* r = sqlite3_column_text(st, 0);
    if (!r || std::strcmp(reinterpret_cast<const char*>(r), "ok") != 0) v = Verdict::NotAProfile;
    sqlite3_finalize(st);
    st = nullptr;
  }
  if (v == Verdict::Profile) {
    // A database of some other program is not a profile either.
    if ((rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr)) !=
        SQLITE_OK) {
      v = failed(rc);
    } else {
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(st, 0);
        if (name && std::strcmp(reinterpret_cast<const char*>(name), "kv") == 0) {
          hasKv = true;
        } else {
          v = Verdict::NotAProfile;
        }
      }
      if (rc != SQLITE_DONE) v = failed(rc);
      sqlite3_finalize(st);
      st = nullptr;
    }
  }
  for (const char* sql : {kUpsert, kSelectAll}) {
    if (v != Verdict::Profile || !hasKv) break;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // A plain error here is a table of another shape: "no such column", no unique key.
    if ((rc & 0xff) == SQLITE_ERROR) {
      v = Verdict::NotAProfile;
    } else if (rc != SQLITE_OK) {
      v = failed(rc);
    }
    sqlite3_finalize(st);
    st = nullptr;
  }
  sqlite3_close(db);
  return v;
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
  int rc = sqlite3_open_v2(SqliteName(path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    error = Describe(db, rc);
    sqlite3_close(db);
    return nullptr;
  }
  auto store = std::make_unique<SqliteStore>(db);
  // WAL with full synchronisation: each write or group is one transaction, on disk when it
  // returns, and a process killed at any moment leaves a consistent file.
  const char* setup =
      "PRAGMA journal_mode = WAL;"
      "PRAGMA synchronous = FULL;"
      "CREATE TABLE IF NOT EXISTS kv(key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;";
  rc = sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    error = Describe(db, rc);
    return nullptr;
  }
  if (!store->Prepare(error)) return nullptr;
  return store;
}

// Removes the fresh profile this start made, with the files SQLite put beside it.
void RemoveFresh(const std::string& path) {
  for (const char* side : {"", "-wal", "-shm", "-journal"}) ::unlink((path + side).c_str());
}

}  // namespace

std::string OpenProfileNamed(const struct stat& file) {
  std::lock_guard<std::mutex> guard(HeldMutex());
  for (const auto& [id, held] : Held()) {
    if (id.dev == file.st_dev && id.ino == file.st_ino) return held.given;
    if (held.journal.empty()) continue;
    for (const char* side : {"-wal", "-shm", "-journal"}) {
      struct stat st {};
      if (::stat((held.journal + side).c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
        return held.given;
    }
  }
  return {};
}

std::string DefaultProfilePath() {
  std::string dir = UserDir("XDG_DATA_HOME", ".local/share");
  // With no home at all, the folder the game was started in.
  if (dir.empty()) dir = "./.local/share";
  return dir + "/dialbrawl/profile.db";
}

SqliteOpenResult OpenSqliteStore(const std::string& path) {
  SqliteOpenResult result;
  // A folder given by mistake is refused before anything is made, renamed or written.
  struct stat st {};
  if (path.empty() || path.back() == '/' || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    result.error = "the profile " + path + " is a folder, not a file; give a file in it, such as " + path +
                   (!path.empty() && path.back() == '/' ? "" : "/") + "profile.db";
    result.pathIsWrong = true;
    return result;
  }
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    result.error = "the profile " + path + " is not a regular file";
    result.pathIsWrong = true;
    return result;
  }

  std::vector<std::string> madeDirs;
  if (!MakeDirs(DirOf(path), madeDirs)) {
    result.error = "cannot create the folder of the profile " + path + ": " + std::strerror(errno);
    RemoveDirs(madeDirs);
    return result;
  }
  bool created = false;
  // Undoes what this start made when it ends in a refusal.
  auto refuse = [&](std::string error) {
    if (created) RemoveFresh(path);
    RemoveDirs(madeDirs);
    result.error = std::move(error);
    result.store.reset();
    return std::move(result);
  };

  // SQLite keeps its journal beside the file: a folder that cannot be written is a profile that cannot be.
  std::string dir = DirOf(path);
  if (::faccessat(AT_FDCWD, dir.empty() ? "." : dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return refuse("the profile " + path + " cannot be written: its folder " + (dir.empty() ? "." : dir) +
                  " is not writable (" + std::strerror(errno) + ")");

  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    created = fd >= 0;
    // A symbolic link to a file not made yet: made through the link, and not taken back.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  }
  if (fd < 0) {
    int e = errno;
    if (e == EACCES || e == EPERM || e == EROFS) {
      bool readable = ::access(path.c_str(), R_OK) == 0;
      return refuse("the profile " + path + (readable ? " cannot be written: " : " cannot be read or written: ") +
                    std::strerror(e));
    }
    return refuse("cannot open the profile " + path + ": " + std::strerror(e));
  }
  HeldLock lock;
  lock.fd = fd;
  std::string error;
  switch (Lock(fd, lock.id, error)) {
    case LockResult::Taken:
      break;
    case LockResult::InUse:
      lock.fd = -1;
      return refuse("the profile " + path + " is in use by another running Dial Brawl; close that game first");
    case LockResult::Failed:
      lock.fd = -1;
      return refuse("cannot lock the profile " + path + ": " + error);
  }
  // SQLite names the journal, where the latest saves may wait after a killed game, after the
  // name it is given: a second name of the same file would miss them, and drop them later.
  if (::fstat(lock.fd, &st) == 0 && st.st_nlink > 1)
    return refuse("the profile " + path + " is one file with " + std::to_string(st.st_nlink) +
                  " names (hard links); its latest saves are kept beside one name and another would miss them: "
                  "remove the other names, or give a copy of the file");
  // SQLite takes a shorter full path than the system does.
  if (char* full = ::realpath(path.c_str(), nullptr)) {
    const size_t length = std::strlen(full);
    std::free(full);
    if (length > LongestDatabasePath()) {
      result.pathIsWrong = true;
      return refuse("the profile path " + path + " is too long: " + std::to_string(length) +
                    " bytes in full, where a profile's may have at most " + std::to_string(LongestDatabasePath()) +
                    "; give a shorter one");
    }
  }

  if (!created && ::fstat(lock.fd, &st) == 0 && st.st_size > 0) {
    switch (Examine(path, error)) {
      case Verdict::Profile:
        break;
      case Verdict::CannotRead:
        return refuse("cannot read the profile " + path + ": " + error + "; it was left as it is");
      case Verdict::NotAProfile: {
        result.movedAside = MoveAside(path);
        if (result.movedAside.empty())
          return refuse("the profile " + path + " is unreadable and could not be moved aside: " + std::strerror(errno));
        // The fresh profile is locked before the old one is let go, so no second game slips in between.
        int fresh = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fresh < 0)
          return refuse("cannot create a fresh profile " + path + ": " + std::strerror(errno) +
                        "; the unreadable one was kept as " + result.movedAside);
        created = true;
        HeldLock freshLock;
        freshLock.fd = fresh;
        if (Lock(fresh, freshLock.id, error) != LockResult::Taken) {
          freshLock.fd = -1;
          return refuse("the profile " + path + " is in use by another running Dial Brawl; close that game first");
        }
        lock.Release();
        lock.id = freshLock.id;
        lock.fd = freshLock.fd;
        freshLock.fd = -1;
        break;
      }
    }
  }

  std::unique_ptr<SqliteStore> store = OpenDatabase(path, error);
  if (!store) {
    std::string kept = result.movedAside.empty() ? "" : "; the unreadable one was kept as " + result.movedAside;
    return refuse("cannot open the profile " + path + ": " + error +
                  (created ? kept : "; it was left as it is"));
  }
  NameHeld(lock.id, path, store->DatabaseName());
  store->AdoptLock(lock);
  result.store = std::move(store);
  return result;
}

}  // namespace pf
