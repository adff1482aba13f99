// The league's store: players, their ghosts, verified matches and the ghosts handed out,
// in SQLite (a file) or PostgreSQL (a postgresql:// address), under one schema whose
// numbered migrations run at open. Every statement binds its values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "league/glicko2.h"

namespace league {

// A value bound to a statement's $N.
using Param = std::variant<std::nullptr_t, int64_t, double, std::string>;
// A result row, each column as text (null: absent).
using Row = std::vector<std::optional<std::string>>;

// The store could not be reached or refused a statement: the request fails with 503.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One transaction on one connection.
class Tx {
 public:
  virtual ~Tx() = default;
  virtual std::vector<Row> Exec(const std::string& sql, const std::vector<Param>& params = {}) = 0;
  // " FOR UPDATE" where the store locks rows (PostgreSQL); SQLite holds the whole file.
  virtual const char* ForUpdate() const = 0;
  virtual const char* SkipLocked() const = 0;
  // Holds off other servers' migrations until this transaction ends.
  virtual void LockSchema() = 0;
};

// A database: runs `work` in a transaction, committed when it returns, rolled back when it throws.
class Db {
 public:
  virtual ~Db() = default;
  virtual void Transact(const std::function<void(Tx&)>& work) = 0;
  // For reads of one statement or whose rows need not agree: no transaction round trips.
  virtual void Read(const std::function<void(Tx&)>& work) { Transact(work); }
  virtual std::string Kind() const = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is an SQLite file.
std::unique_ptr<Db> OpenDb(const std::string& address, int connections);

struct Player {
  std::string id, name, secretHash;
  Rating rating;
  int64_t games = 0;
};

// What a player fields as a ghost: who, with what, and how close their last taps came.
inline constexpr size_t kGhostTaps = 200;
inline constexpr int kClosenessBins = 10;
struct Ghost {
  std::string player, name;
  int character = 0, healthLevel = 0, powerLevel = 0;
  std::vector<double> taps;  // closeness 0 to 1 of the last kGhostTaps taps, oldest first
  double rating = 1500;
  // Counts of taps by closeness, in kClosenessBins equal bins from 0 to 1.
  std::vector<int> Histogram() const;
};

struct MatchRecord {
  std::string id, player, opponent;  // opponent empty: no ghost was fought
  std::string replayHash, endHash;
  bool won = false;
  double damage = 0, healthLeft = 0;
  int64_t frames = 0;
};

// An upload waiting for a worker ("queued"), being verified ("working"), or answered ("done").
struct QueuedUpload {
  std::string id, player, body, state, answer;
  int64_t claimed = 0, status = 0;
};

struct Standing {
  std::string id, name;
  double rating = 0;
  int64_t games = 0;
};

struct RatingChange {
  Rating player, opponent;  // after
  double playerBefore = 0, opponentBefore = 0;
};

class Store {
 public:
  explicit Store(std::unique_ptr<Db> db);
  // Brings the schema up to the newest migration; returns the version it is at.
  int Migrate();
  static int LatestVersion();
  Db& db() { return *db_; }

  void AddPlayer(const Player& p, int64_t now);
  std::optional<Player> FindPlayer(const std::string& id);
  // Ghosts of others nearest `rating`, up to `each` above and `each` below, nearest first.
  std::vector<Ghost> GhostsNear(double rating, const std::string& except, int each);
  // The opponents of the player's last `n` matches, and of ghosts handed out since `since`.
  std::vector<std::string> MetLately(const std::string& player, int n, int64_t since);
  void Offer(const std::string& player, const std::string& opponent, int64_t now);
  // In one transaction: the ghost nearest `rating` among `each` above and below, not the
  // player's own, preferring one not met in the last `metLately` matches nor handed out since
  // `since`; it is handed out (an offer) before it is returned.
  std::optional<Ghost> PickOpponent(const std::string& player, double rating, int each, int metLately, int64_t since,
                                    int64_t now);

  enum class Accepted { Stored, Duplicate, NoOffer };
  // Stores a verified match, the uploader's ghost and both new ratings in one transaction.
  // The opponent must have been handed out to the player since `offeredSince`.
  Accepted AcceptMatch(const MatchRecord& m, const Ghost& ghost, int64_t now, int64_t offeredSince,
                       RatingChange& change);
  std::optional<Ghost> FindGhost(const std::string& player);
  bool HasReplay(const std::string& replayHash);

  // The verification queue: shared by workers on any machine that reaches the store. A claim
  // older than `lease` (a worker that died) is taken again.
  void Enqueue(const std::string& id, const std::string& player, const std::string& body, int64_t now);
  std::optional<QueuedUpload> ClaimUpload(const std::string& worker, int64_t now, int64_t lease);
  // False when the claim was lost meanwhile (its lease ran out and another worker took it).
  bool FinishUpload(const std::string& id, const std::string& worker, int64_t claimed, int64_t status,
                    const std::string& answer);
  std::optional<QueuedUpload> FindUpload(const std::string& id);

  std::vector<Standing> Top(int n);
  // 1 for the best; 0 for a player not on the board yet (no match).
  int64_t RankOf(const std::string& player);
  int64_t CountMatches();
  void Ping();

 private:
  std::unique_ptr<Db> db_;
};

}  // namespace league
