// PostgreSQL through libpqxx: a pool of connections, one per request in flight; a connection
// that broke (the server restarted) is dropped and a fresh one made for the next request.
// Each connection prepares a statement the first time it runs it: the store's requests are
// a handful of statements run again and again, so PostgreSQL parses each once.
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <unordered_map>

#include "league/store.h"

namespace league {

std::unique_ptr<Db> OpenPostgres(const std::string& address, int connections);
std::unique_ptr<Db> OpenSqlite(const std::string& path);

namespace {

// A connection and the statements it has prepared, by their text.
struct PgConnection {
  // Planned at each run for the values given, parsed once: a plan kept for every value was
  // made while the offers were few and scanned all of them once they were many (the profile
  // of GET /opponent: 4 in 5 of PostgreSQL's time in such scans).
  explicit PgConnection(const std::string& address) : c(address) { c.set_variable("plan_cache_mode", "force_custom_plan"); }
  pqxx::connection c;
  std::unordered_map<std::string, std::string> prepared;
};

// What can be prepared: one statement that reads or writes rows (not the migrations' DDL).
bool Preparable(const std::string& sql) {
  for (const char* verb : {"SELECT ", "INSERT ", "UPDATE ", "DELETE ", "WITH ", "("})
    if (sql.rfind(verb, 0) == 0) return sql.find(';') == std::string::npos;
  return false;
}

class PgTx : public Tx {
 public:
  PgTx(pqxx::transaction_base& w, PgConnection& c) : w_(w), c_(c) {}
  std::vector<Row> Exec(const std::string& sql, const std::vector<Param>& params) override {
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const Param& p = params[i];
      if (std::holds_alternative<std::nullptr_t>(p)) continue;
      if (std::holds_alternative<int64_t>(p)) text[i] = std::to_string(std::get<int64_t>(p));
      else if (std::holds_alternative<double>(p)) text[i] = pqxx::to_string(std::get<double>(p));
      else text[i] = std::get<std::string>(p);
      values[i] = text[i].c_str();
    }
    pqxx::result res;
    if (Preparable(sql)) {
      std::string name = "s";
      name += std::to_string(c_.prepared.size() + 1);
      auto [at, made] = c_.prepared.try_emplace(sql, std::move(name));
      if (made) c_.c.prepare(at->second, sql);
      res = w_.exec_prepared(at->second, pqxx::prepare::make_dynamic_params(values));
    } else {
      res = w_.exec_params(sql, pqxx::prepare::make_dynamic_params(values));
    }
    std::vector<Row> rows;
    rows.reserve(res.size());
    for (const auto& r : res) {
      Row row;
      for (const auto& f : r) row.push_back(f.is_null() ? std::nullopt : std::optional<std::string>(f.c_str()));
      rows.push_back(std::move(row));
    }
    return rows;
  }
  const char* ForUpdate() const override { return " FOR UPDATE"; }
  const char* SkipLocked() const override { return " FOR UPDATE SKIP LOCKED"; }
  void LockSchema() override { w_.exec("SELECT pg_advisory_xact_lock(7270001)"); }

 private:
  pqxx::transaction_base& w_;
  PgConnection& c_;
};

class PgDb : public Db {
 public:
  PgDb(std::string address, int connections) : address_(std::move(address)), free_(static_cast<size_t>(connections)) {
    // The first connection now, so that a wrong address is said at start.
    Return(Take());
  }

  void Transact(const std::function<void(Tx&)>& work) override { Run<pqxx::work>(work); }
  void Read(const std::function<void(Tx&)>& work) override { Run<pqxx::nontransaction>(work); }
  std::string Kind() const override { return "postgresql"; }

 private:
  template <typename Transaction>
  void Run(const std::function<void(Tx&)>& work) {
    std::unique_ptr<PgConnection> c = Take();
    try {
      Transaction w(c->c);
      PgTx tx(w, *c);
      work(tx);
      w.commit();
    } catch (const pqxx::broken_connection& e) {
      Return(nullptr);
      throw StoreError(std::string("postgresql: ") + e.what());
    } catch (const pqxx::sql_error& e) {
      Return(std::move(c));
      throw StoreError(std::string("postgresql: ") + e.what());
    } catch (...) {
      Return(std::move(c));
      throw;
    }
    Return(std::move(c));
  }

  std::unique_ptr<PgConnection> Take() {
    std::unique_ptr<PgConnection> c;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      ready_.wait(hold, [&] { return !free_.empty(); });
      c = std::move(free_.back());
      free_.pop_back();
    }
    if (c && c->c.is_open()) return c;
    try {
      return std::make_unique<PgConnection>(address_);
    } catch (const std::exception& e) {
      Return(nullptr);
      throw StoreError(std::string("postgresql: ") + e.what());
    }
  }
  // Back to the pool; a null one is a place for a fresh connection.
  void Return(std::unique_ptr<PgConnection> c) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      free_.push_back(std::move(c));
    }
    ready_.notify_one();
  }

  std::string address_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<PgConnection>> free_;
};

}  // namespace

std::unique_ptr<Db> OpenPostgres(const std::string& address, int connections) {
  return std::make_unique<PgDb>(address, connections < 1 ? 1 : connections);
}

std::unique_ptr<Db> OpenDb(const std::string& address, int connections) {
  if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
    return OpenPostgres(address, connections);
  return OpenSqlite(address);
}

}  // namespace league
