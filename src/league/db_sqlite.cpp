// The embedded store: one SQLite file, one connection held by one request at a time
// (a transaction takes the whole file anyway), statements prepared once and kept.
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "league/store.h"

namespace league {

std::unique_ptr<Db> OpenSqlite(const std::string& path);

namespace {

class SqliteDb;

// Row locks have no SQLite syntax and nothing to do here: Transact's BEGIN IMMEDIATE already holds
// the database's write lock, so the lock clauses are empty and LockSchema does nothing.
class SqliteTx : public Tx {
 public:
  explicit SqliteTx(SqliteDb& db) : db_(db) {}
  std::vector<Row> Exec(const std::string& sql, const std::vector<Param>& params) override;
  const char* ForUpdate() const override { return ""; }
  const char* SkipLocked() const override { return ""; }
  void LockSchema() override {}

 private:
  SqliteDb& db_;
};

class SqliteDb : public Db {
 public:
  explicit SqliteDb(const std::string& path) {
    // NOMUTEX turns off SQLite's own locking of the connection; mutex_, held through Transact,
    // takes its place.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // A failed open can still leave a handle, which has to be closed, after its message is read.
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError(path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
    Plain("PRAGMA journal_mode=WAL");
    Plain("PRAGMA synchronous=NORMAL");
    Plain("PRAGMA foreign_keys=ON");
  }
  ~SqliteDb() override {
    // Statements go first: sqlite3_close refuses a connection that still has any.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  void Transact(const std::function<void(Tx&)>& work) override {
    // Held until the commit or rollback is over. The mutex is not recursive, so `work` must not
    // call Transact on the same store.
    std::lock_guard<std::mutex> hold(mutex_);
    // IMMEDIATE takes the write lock now, not at the first write halfway through `work`. It stands
    // outside the try because a failed BEGIN leaves nothing to roll back.
    Plain("BEGIN IMMEDIATE");
    try {
      SqliteTx tx(*this);
      work(tx);
      Plain("COMMIT");
    } catch (...) {
      // Its result is ignored so that the caller gets the first error.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  std::string Kind() const override { return "sqlite"; }

  std::vector<Row> Exec(const std::string& sql, const std::vector<Param>& params) {
    // A reference into the map: null for new text, and the prepare below fills the entry itself.
    sqlite3_stmt*& stmt = statements_[sql];
    if (!stmt && sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      // Drops the null entry the lookup made.
      statements_.erase(sql);
      throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    sqlite3_reset(stmt);
    // A reset keeps the old bindings; cleared, a parameter not given this time is NULL, not the
    // last run's value.
    sqlite3_clear_bindings(stmt);
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers $ names by first appearance: in "b = $2 AND a = $1", $2 has index 1. Hence
      // the lookup by name; 0 means the statement does not use it.
      const int at = sqlite3_bind_parameter_index(stmt, ("$" + std::to_string(i + 1)).c_str());
      if (at == 0) continue;
      const Param& p = params[i];
      if (std::holds_alternative<int64_t>(p)) sqlite3_bind_int64(stmt, at, std::get<int64_t>(p));
      else if (std::holds_alternative<double>(p)) sqlite3_bind_double(stmt, at, std::get<double>(p));
      else if (std::holds_alternative<std::string>(p)) {
        const std::string& s = std::get<std::string>(p);
        sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(stmt, at);
      }
    }
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Row r;
      const int n = sqlite3_column_count(stmt);
      for (int c = 0; c < n; ++c) {
        const int type = sqlite3_column_type(stmt, c);
        if (type == SQLITE_NULL) {
          r.emplace_back();
        } else if (type == SQLITE_FLOAT) {
          // SQLite's own text of a real keeps 15 digits; a rating read back must be the one stored.
          char buf[32];
          // 17 digits bring back the same double: 0.1 is written 0.10000000000000001.
          std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(stmt, c));
          r.emplace_back(buf);
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          // The text is fetched first, since that may convert the value and so change its byte
          // count.
          r.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) {
      const std::string why = sqlite3_errmsg(db_);
      sqlite3_reset(stmt);
      throw StoreError("sqlite: " + why);
    }
    // Ends the run, so the kept statement does not hold a read open.
    sqlite3_reset(stmt);
    return rows;
  }

 private:
  void Plain(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string why = err ? err : "unknown";
      sqlite3_free(err);
      throw StoreError(std::string("sqlite: ") + sql + ": " + why);
    }
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, sqlite3_stmt*> statements_;
};

std::vector<Row> SqliteTx::Exec(const std::string& sql, const std::vector<Param>& params) {
  return db_.Exec(sql, params);
}

}  // namespace

std::unique_ptr<Db> OpenSqlite(const std::string& path) { return std::make_unique<SqliteDb>(path); }

}  // namespace league
