// The league's schema, its migrations and every query, written once for both databases.
#include "league/store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace league {

namespace {

// Each entry is one migration, applied in order, once; a store records the ones it has.
// Types that mean the same in SQLite and PostgreSQL only.
const std::vector<std::vector<std::string>>& Migrations() {
  // An entry's version is its position plus one, so new ones go at the end. Editing an entry has
  // no effect on a store that has already recorded its version. The UNIQUE replay_hash backs the
  // duplicate check in AcceptMatch, and the offers' primary key is what the ON CONFLICT in kOffer
  // relies on.
  static const std::vector<std::vector<std::string>> m = {
      {
          "CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT NOT NULL, secret_hash TEXT NOT NULL,"
          " rating DOUBLE PRECISION NOT NULL, deviation DOUBLE PRECISION NOT NULL,"
          " volatility DOUBLE PRECISION NOT NULL, games BIGINT NOT NULL DEFAULT 0, created BIGINT NOT NULL)",
          "CREATE INDEX players_rating ON players (rating)",
          "CREATE TABLE ghosts (player TEXT PRIMARY KEY REFERENCES players (id), name TEXT NOT NULL,"
          " fighter BIGINT NOT NULL, health_level BIGINT NOT NULL, power_level BIGINT NOT NULL,"
          " taps TEXT NOT NULL, updated BIGINT NOT NULL)",
          "CREATE TABLE matches (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES players (id),"
          " opponent TEXT REFERENCES players (id), replay_hash TEXT NOT NULL UNIQUE, won BIGINT NOT NULL,"
          " damage DOUBLE PRECISION NOT NULL, health_left DOUBLE PRECISION NOT NULL, end_hash TEXT NOT NULL,"
          " frames BIGINT NOT NULL, rating_before DOUBLE PRECISION NOT NULL, rating_after DOUBLE PRECISION NOT NULL,"
          " opponent_before DOUBLE PRECISION, opponent_after DOUBLE PRECISION, created BIGINT NOT NULL)",
          "CREATE INDEX matches_player ON matches (player, created)",
          "CREATE TABLE offers (player TEXT NOT NULL, opponent TEXT NOT NULL, created BIGINT NOT NULL,"
          " PRIMARY KEY (player, opponent))",
      },
      {
          // The board reads only players who have played.
          "CREATE INDEX players_board ON players (games, rating)",
      },
      {
          // The verification workers' queue; a finished upload keeps its answer, not its replay.
          "CREATE TABLE uploads (id TEXT PRIMARY KEY, player TEXT NOT NULL REFERENCES players (id),"
          " body TEXT NOT NULL, state TEXT NOT NULL, worker TEXT, claimed BIGINT NOT NULL DEFAULT 0,"
          " status BIGINT NOT NULL DEFAULT 0, answer TEXT NOT NULL DEFAULT '', created BIGINT NOT NULL)",
          "CREATE INDEX uploads_waiting ON uploads (state, created)",
      },
  };
  return m;
}

// Columns arrive as optional text. A NULL reads as 0 here and in Int, and as an empty string in
// Str, so callers that must tell NULL apart have to look at the optional itself.
double Num(const std::optional<std::string>& s) { return s ? std::strtod(s->c_str(), nullptr) : 0; }
int64_t Int(const std::optional<std::string>& s) { return s ? std::strtoll(s->c_str(), nullptr, 10) : 0; }
std::string Str(const std::optional<std::string>& s) { return s ? *s : std::string(); }

// Four decimals behind a clamp to 0..1: {0.5, 1.2} is stored as "0.5000,1.0000". Reading the text
// back therefore gives rounded taps, not the exact ones.
std::string JoinTaps(const std::vector<double>& taps) {
  std::string out;
  char buf[32];
  for (double t : taps) {
    std::snprintf(buf, sizeof buf, "%.4f", std::clamp(t, 0.0, 1.0));
    if (!out.empty()) out += ',';
    out += buf;
  }
  return out;
}

std::vector<double> SplitTaps(const std::string& s) {
  std::vector<double> out;
  const char* p = s.c_str();
  while (*p) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod that moves nowhere has met something that is no number; stopping here keeps the taps
    // read so far and prevents an endless loop.
    if (end == p) break;
    out.push_back(v);
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

// GhostOf reads these columns by position, so their order must match its r[0] to r[6]. The inner
// join leaves out players without a ghost, and the closing space lets callers append their WHERE.
// The rating comes from the player's row, so it is current even if the ghost is old.
const char* kGhostColumns =
    "SELECT g.player, g.name, g.fighter, g.health_level, g.power_level, g.taps, p.rating"
    " FROM players p JOIN ghosts g ON g.player = p.id ";

// `taps`: their closeness read too (a ghost's 200 numbers, the bulk of reading one).
Ghost GhostOf(const Row& r, bool taps = true) {
  Ghost g;
  g.player = Str(r[0]);
  g.name = Str(r[1]);
  g.character = static_cast<int>(Int(r[2]));
  g.healthLevel = static_cast<int>(Int(r[3]));
  g.powerLevel = static_cast<int>(Int(r[4]));
  // When skipped, `taps` stays empty and r[5] is left for the caller, as Near does.
  if (taps) g.taps = SplitTaps(Str(r[5]));
  g.rating = Num(r[6]);
  return g;
}

}  // namespace

// Counts the taps in kClosenessBins equal slices of 0..1. With ten slices, 0.37 * 10 = 3.7 would
// fall in bin 3.
std::vector<int> Ghost::Histogram() const {
  std::vector<int> bins(kClosenessBins, 0);
  for (double t : taps) {
    int i = static_cast<int>(std::clamp(t, 0.0, 1.0) * kClosenessBins);
    // A tap of exactly 1.0 lands one past the end, so it is pulled back into the last bin.
    ++bins[static_cast<size_t>(std::min(i, kClosenessBins - 1))];
  }
  return bins;
}

Store::Store(std::unique_ptr<Db> db) : db_(std::move(db)) {}

int Store::LatestVersion() { return static_cast<int>(Migrations().size()); }

// Brings the store up to date and returns the last version, whether it was applied now or earlier.
// Each migration has a transaction of its own, so if one fails those before it stay applied and
// recorded.
int Store::Migrate() {
  int version = 0;
  const auto& all = Migrations();
  for (size_t i = 0; i < all.size(); ++i) {
    const auto v = static_cast<int64_t>(i + 1);
    db_->Transact([&](Tx& tx) {
      // Two servers starting on one PostgreSQL at once: the second waits, then sees the first's work.
      tx.LockSchema();
      tx.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied BIGINT NOT NULL)");
      // Leaves only this migration's transaction; the loop goes on to the next version.
      if (!tx.Exec("SELECT version FROM schema_migrations WHERE version = $1", {v}).empty()) return;
      for (const std::string& sql : all[i]) tx.Exec(sql);
      // Written in the same transaction as the migration's statements, so a version is never
      // recorded without its tables.
      tx.Exec("INSERT INTO schema_migrations (version, applied) VALUES ($1, 0)", {v});
    });
    version = static_cast<int>(v);
  }
  return version;
}

// Games start at 0, which keeps a new player off the board until a rated match raises the count.
void Store::AddPlayer(const Player& p, int64_t now) {
  db_->Transact([&](Tx& tx) {
    tx.Exec("INSERT INTO players (id, name, secret_hash, rating, deviation, volatility, games, created)"
            " VALUES ($1, $2, $3, $4, $5, $6, 0, $7)",
            {p.id, p.name, p.secretHash, p.rating.rating, p.rating.deviation, p.rating.volatility, now});
  });
}

std::optional<Player> Store::FindPlayer(const std::string& id) {
  std::optional<Player> found;
  db_->Read([&](Tx& tx) {
    auto rows = tx.Exec("SELECT id, name, secret_hash, rating, deviation, volatility, games FROM players WHERE id = $1", {id});
    if (rows.empty()) return;
    const Row& r = rows[0];
    found = Player{Str(r[0]), Str(r[1]), Str(r[2]), {Num(r[3]), Num(r[4]), Num(r[5])}, Int(r[6])};
  });
  return found;
}

namespace {

// A ghost near the rating, its taps still as stored: only the one handed out needs them read.
struct Nearby {
  Ghost ghost;
  std::string taps;
};

// The `each` ghosts just above the rating and the `each` just below, nearest first: one
// statement, so one round trip to the store.
std::vector<Nearby> Near(Tx& tx, double rating, const std::string& except, int each) {
  const std::string above = std::string(kGhostColumns) + "WHERE p.rating >= $1 AND p.id <> $2 ORDER BY p.rating ASC LIMIT $3";
  const std::string below = std::string(kGhostColumns) + "WHERE p.rating < $1 AND p.id <> $2 ORDER BY p.rating DESC LIMIT $3";
  std::vector<Nearby> out;
  for (const Row& r : tx.Exec("SELECT * FROM (" + above + ") AS above UNION ALL SELECT * FROM (" + below + ") AS below",
                              {rating, except, static_cast<int64_t>(each)}))
    out.push_back({GhostOf(r, false), Str(r[5])});
  // UNION ALL promises no order, so the nearest-first order is made here. Around 1500, ghosts at
  // 1530, 1490 and 1400 come out as 1490, 1530, 1400.
  std::stable_sort(out.begin(), out.end(), [rating](const Nearby& a, const Nearby& b) {
    return std::fabs(a.ghost.rating - rating) < std::fabs(b.ghost.rating - rating);
  });
  return out;
}

// The opponents of the player's last `n` matches and the ghosts handed to them since `since`.
std::vector<std::string> Met(Tx& tx, const std::string& player, int n, int64_t since) {
  // An opponent may appear twice, once from a match and once from an offer; PickOpponent only asks
  // whether an id is in the list. Unrated matches have a NULL opponent and do not use up any of
  // the `n`.
  std::vector<std::string> out;
  for (const Row& r : tx.Exec("SELECT opponent FROM (SELECT opponent, created FROM matches WHERE player = $1"
                              " AND opponent IS NOT NULL ORDER BY created DESC LIMIT $2) AS lately"
                              " UNION ALL SELECT opponent FROM offers WHERE player = $1 AND created >= $3",
                              {player, static_cast<int64_t>(n), since}))
    out.push_back(Str(r[0]));
  return out;
}

// A pair has one row at most: offering the same ghost again renews its time instead of adding a
// row, and so restarts the period in which AcceptMatch takes a match against it.
const char* kOffer =
    "INSERT INTO offers (player, opponent, created) VALUES ($1, $2, $3)"
    " ON CONFLICT (player, opponent) DO UPDATE SET created = excluded.created";

}  // namespace

std::vector<Ghost> Store::GhostsNear(double rating, const std::string& except, int each) {
  std::vector<Ghost> out;
  db_->Transact([&](Tx& tx) {
    for (Nearby& n : Near(tx, rating, except, each)) {
      // Near leaves the taps as text; here every ghost is returned whole, so all are parsed.
      n.ghost.taps = SplitTaps(n.taps);
      out.push_back(std::move(n.ghost));
    }
  });
  return out;
}

std::vector<std::string> Store::MetLately(const std::string& player, int n, int64_t since) {
  std::vector<std::string> out;
  db_->Transact([&](Tx& tx) { out = Met(tx, player, n, since); });
  return out;
}

std::optional<Ghost> Store::PickOpponent(const std::string& player, double rating, int each, int metLately,
                                         int64_t since, int64_t now) {
  std::optional<Ghost> pick;
  // No transaction: the offer is one statement of its own, and what it was picked from may
  // change meanwhile without harm (PostgreSQL is spared a BEGIN and a COMMIT).
  db_->Read([&](Tx& tx) {
    const std::vector<Nearby> near = Near(tx, rating, player, each);
    if (near.empty()) return;
    const std::vector<std::string> met = Met(tx, player, metLately, since);
    // The nearest ghost is the fallback when all have been met. If 1490 and 1530 are near 1500 and
    // only the first was met lately, the loop picks 1530; if both were, 1490 is handed out again.
    const Nearby* chosen = &near.front();
    for (const Nearby& n : near)
      if (std::find(met.begin(), met.end(), n.ghost.player) == met.end()) {
        chosen = &n;
        break;
      }
    pick = chosen->ghost;
    pick->taps = SplitTaps(chosen->taps);
    // The offer must be on record before the ghost is handed out, since AcceptMatch refuses a
    // match against an opponent without one.
    tx.Exec(kOffer, {player, pick->player, now});
  });
  return pick;
}

void Store::Offer(const std::string& player, const std::string& opponent, int64_t now) {
  db_->Transact([&](Tx& tx) {
    tx.Exec(kOffer, {player, opponent, now});
  });
}

bool Store::HasReplay(const std::string& replayHash) {
  bool has = false;
  // A quick look before the costly verification, not a guarantee: the same replay may be stored
  // right after, so AcceptMatch asks again inside its transaction.
  db_->Read([&](Tx& tx) { has = !tx.Exec("SELECT id FROM matches WHERE replay_hash = $1", {replayHash}).empty(); });
  return has;
}

std::optional<Ghost> Store::FindGhost(const std::string& player) {
  std::optional<Ghost> g;
  db_->Read([&](Tx& tx) {
    auto rows = tx.Exec(std::string(kGhostColumns) + "WHERE g.player = $1", {player});
    if (!rows.empty()) g = GhostOf(rows[0]);
  });
  return g;
}

// The duplicate check, the offer check, the ratings, the match and the ghost all share one
// transaction, so no match is stored without its effects. On Duplicate or NoOffer nothing is
// written and `change` is left untouched.
Store::Accepted Store::AcceptMatch(const MatchRecord& m, const Ghost& ghost, int64_t now, int64_t offeredSince,
                                   RatingChange& change) {
  Accepted result = Accepted::Stored;
  db_->Transact([&](Tx& tx) {
    if (!tx.Exec("SELECT id FROM matches WHERE replay_hash = $1", {m.replayHash}).empty()) {
      result = Accepted::Duplicate;
      return;
    }
    // A match without an opponent needs no offer and skips this check.
    if (!m.opponent.empty() &&
        tx.Exec("SELECT player FROM offers WHERE player = $1 AND opponent = $2 AND created >= $3",
                {m.player, m.opponent, offeredSince})
            .empty()) {
      result = Accepted::NoOffer;
      return;
    }
    // Both rows locked in one order, so two matches of the same pair never wait on each other.
    Rating me, them;
    bool haveThem = false;
    // Without an opponent the player's own id is passed twice; the query then returns one row,
    // `haveThem` stays false and no rating changes.
    for (const Row& r : tx.Exec(std::string("SELECT id, rating, deviation, volatility FROM players WHERE id IN ($1, $2)"
                                            " ORDER BY id") + tx.ForUpdate(),
                                {m.player, m.opponent.empty() ? m.player : m.opponent})) {
      const Rating got{Num(r[1]), Num(r[2]), Num(r[3])};
      if (Str(r[0]) == m.player) me = got;
      else {
        them = got;
        haveThem = true;
      }
    }
    // The starting values for an unrated match: before and after are equal, so the uploader is
    // told a change of 0.
    change.playerBefore = me.rating;
    change.player = me;
    if (haveThem) {
      change.opponentBefore = them.rating;
      // Both sides are rated from the values read above. Using the player's new rating for the
      // opponent would make the result depend on which was computed first.
      change.player = Rate(me, {{them, m.won ? 1.0 : 0.0}});
      change.opponent = Rate(them, {{me, m.won ? 0.0 : 1.0}});
      for (const auto& [id, r] : {std::pair{m.player, change.player}, std::pair{m.opponent, change.opponent}})
        tx.Exec("UPDATE players SET rating = $1, deviation = $2, volatility = $3, games = games + 1 WHERE id = $4",
                {r.rating, r.deviation, r.volatility, id});
      // The offer is used up with the match, so another rated match against the same ghost needs a
      // new one.
      tx.Exec("DELETE FROM offers WHERE player = $1 AND opponent = $2", {m.player, m.opponent});
    }
    // Without an opponent, its id and both its ratings go in as NULL. The NULL id is what Met
    // filters on.
    tx.Exec("INSERT INTO matches (id, player, opponent, replay_hash, won, damage, health_left, end_hash, frames,"
            " rating_before, rating_after, opponent_before, opponent_after, created)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
            {m.id, m.player, haveThem ? Param(m.opponent) : Param(nullptr), m.replayHash, int64_t{m.won}, m.damage,
             m.healthLeft, m.endHash, m.frames, change.playerBefore, change.player.rating,
             haveThem ? Param(change.opponentBefore) : Param(nullptr),
             haveThem ? Param(change.opponent.rating) : Param(nullptr), now});
    // The ghost keeps the player's last taps across matches.
    std::vector<double> taps;
    // Read only after the player's row was locked above, so that two matches of one player add
    // their taps one after the other instead of one overwriting the other's.
    auto old = tx.Exec("SELECT taps FROM ghosts WHERE player = $1", {m.player});
    if (!old.empty()) taps = SplitTaps(Str(old[0][0]));
    taps.insert(taps.end(), ghost.taps.begin(), ghost.taps.end());
    // The oldest taps are at the front and go first: if the limit is 200, 180 stored and 50 new
    // make 230, and the first 30 are dropped.
    if (taps.size() > kGhostTaps) taps.erase(taps.begin(), taps.end() - static_cast<ptrdiff_t>(kGhostTaps));
    // Name, fighter and levels are replaced by those of the latest match; the taps are the only
    // part built up over several. This happens for unrated matches too.
    tx.Exec("INSERT INTO ghosts (player, name, fighter, health_level, power_level, taps, updated)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (player) DO UPDATE SET name = excluded.name,"
            " fighter = excluded.fighter, health_level = excluded.health_level, power_level = excluded.power_level,"
            " taps = excluded.taps, updated = excluded.updated",
            {m.player, ghost.name, int64_t{ghost.character}, int64_t{ghost.healthLevel}, int64_t{ghost.powerLevel},
             JoinTaps(taps), now});
  });
  return result;
}

// The row starts without a worker and with `claimed` at 0; ClaimUpload sets both.
void Store::Enqueue(const std::string& id, const std::string& player, const std::string& body, int64_t now) {
  db_->Transact([&](Tx& tx) {
    tx.Exec("INSERT INTO uploads (id, player, body, state, created) VALUES ($1, $2, $3, 'queued', $4)",
            {id, player, body, now});
  });
}

// Takes the oldest upload that is waiting, or whose worker has held it longer than `lease`. With
// now at 100,000 and a lease of 60,000, one claimed at 39,000 is taken again, one claimed at
// 41,000 is left alone. Empty when there is nothing to do.
std::optional<QueuedUpload> Store::ClaimUpload(const std::string& worker, int64_t now, int64_t lease) {
  std::optional<QueuedUpload> job;
  db_->Transact([&](Tx& tx) {
    // In PostgreSQL a row another worker is claiming is passed over, not waited for.
    auto rows = tx.Exec(std::string("SELECT id, player, body FROM uploads WHERE state = 'queued'"
                                    " OR (state = 'working' AND claimed < $1) ORDER BY created LIMIT 1") +
                            tx.SkipLocked(),
                        {now - lease});
    if (rows.empty()) return;
    // The worker's name and this time together identify the claim. The same `now` goes back in the
    // job, and FinishUpload must be given it unchanged.
    tx.Exec("UPDATE uploads SET state = 'working', worker = $1, claimed = $2 WHERE id = $3", {worker, now, *rows[0][0]});
    job = QueuedUpload{Str(rows[0][0]), Str(rows[0][1]), Str(rows[0][2]), "working", "", now, 0};
  });
  return job;
}

bool Store::FinishUpload(const std::string& id, const std::string& worker, int64_t claimed, int64_t status,
                         const std::string& answer) {
  bool kept = false;
  db_->Transact([&](Tx& tx) {
    // The update matches only while the claim still stands; RETURNING gives a row if it did. False
    // means that another claim has replaced this one or the upload is already done, and nothing
    // was written. Emptying `body` here drops the replay once its answer is known.
    kept = !tx.Exec("UPDATE uploads SET state = 'done', status = $1, answer = $2, body = '' WHERE id = $3"
                    " AND worker = $4 AND claimed = $5 AND state = 'working' RETURNING id",
                    {status, answer, id, worker, claimed})
                .empty();
  });
  return kept;
}

std::optional<QueuedUpload> Store::FindUpload(const std::string& id) {
  std::optional<QueuedUpload> u;
  db_->Read([&](Tx& tx) {
    // The body is not fetched, so `body` is empty and `claimed` 0 in the result, whatever the row
    // holds.
    auto rows = tx.Exec("SELECT id, player, state, status, answer FROM uploads WHERE id = $1", {id});
    if (!rows.empty())
      u = QueuedUpload{Str(rows[0][0]), Str(rows[0][1]), "", Str(rows[0][2]), Str(rows[0][4]), 0, Int(rows[0][3])};
  });
  return u;
}

std::vector<Standing> Store::Top(int n) {
  std::vector<Standing> out;
  db_->Read([&](Tx& tx) {
    // Sorting by id after the rating gives players with equal ratings a fixed order, and fixes
    // which of them the limit cuts off.
    for (const Row& r : tx.Exec("SELECT id, name, rating, games FROM players WHERE games > 0"
                                " ORDER BY rating DESC, id LIMIT $1",
                                {static_cast<int64_t>(n)}))
      out.push_back({Str(r[0]), Str(r[1]), Num(r[2]), Int(r[3])});
  });
  return out;
}

int64_t Store::RankOf(const std::string& player) {
  int64_t rank = 0;
  db_->Read([&](Tx& tx) {
    auto me = tx.Exec("SELECT rating, games FROM players WHERE id = $1", {player});
    // The rank stays 0 for an unknown player or one with no rated games; real ranks start at 1.
    if (me.empty() || Int(me[0][1]) == 0) return;
    // Equal ratings share a rank.
    auto above = tx.Exec("SELECT COUNT(*) FROM players WHERE games > 0 AND rating > (SELECT rating FROM players WHERE id = $1)",
                         {player});
    // One more than the number of players rated strictly higher: 1600, 1550, 1550 and 1500 rank 1,
    // 2, 2 and 4.
    rank = Int(above[0][0]) + 1;
  });
  return rank;
}

int64_t Store::CountMatches() {
  int64_t n = 0;
  // COUNT gives one row even for an empty table, so the first row can be read without a check.
  db_->Read([&](Tx& tx) { n = Int(tx.Exec("SELECT COUNT(*) FROM matches")[0][0]); });
  return n;
}

void Store::Ping() {
  // Touches no table, so it works before Migrate has run. Nothing is returned: League::Health
  // takes a normal return to mean that the store answers.
  db_->Read([&](Tx& tx) { tx.Exec("SELECT 1"); });
}

}  // namespace league
