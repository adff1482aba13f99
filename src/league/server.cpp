// The league's requests, checked before anything is stored: who asks (the secret), how often,
// and, for an uploaded match, that the server's own play of it ends as claimed.
#include "league/server.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "league/verify.h"
#include "runner/build.h"
#include "runner/script.h"

namespace league {

using nlohmann::json;

namespace {

// Wall-clock time, because these stamps are stored and compared in later requests and by workers.
// RateLimiter, whose times stay in memory, uses the steady clock instead.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Two digits per byte, high half first: the byte 0xAF becomes "af". The digits are lower case
// throughout, which matters because hashes made here are compared as text.
std::string Hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// `bytes` must be at most 64, the size of the buffer; the callers here ask for 32 and 12. A
// failing random source throws, so no half-filled value is ever returned.
std::string RandomHex(size_t bytes) {
  unsigned char buf[64];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked, or be interrupted by a signal, so the loop goes
  // on from `got` until all have come.
  while (got < bytes) {
    const ssize_t n = getrandom(buf + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the system's random source failed");
    got += static_cast<size_t>(n);
  }
  return Hex(buf, bytes);
}

json RatingJson(const Rating& r) {
  return {{"rating", r.rating}, {"deviation", r.deviation}, {"volatility", r.volatility}};
}

// The answer gives the taps as a histogram and a count, not as the list itself.
json GhostJson(const Ghost& g) {
  return {{"player", g.player},         {"name", g.name},
          {"character", g.character},   {"healthLevel", g.healthLevel},
          {"powerLevel", g.powerLevel}, {"closeness", g.Histogram()},
          {"taps", g.taps.size()},      {"rating", g.rating}};
}

// A field of the body of the given JSON type, or why not.
bool Field(const json& body, const char* name, json::value_t type, json& out, std::string& why) {
  // On a value that is not an object, `find` gives end(). VerifyAndStore can therefore hand over a
  // text that failed to parse and still get a refusal instead of an exception.
  auto it = body.find(name);
  bool ok = it != body.end();
  if (ok) {
    const json::value_t t = it->type();
    // Any number does where a number is asked for.
    ok = t == type || (type == json::value_t::number_float &&
                       (t == json::value_t::number_integer || t == json::value_t::number_unsigned));
  }
  if (!ok) {
    why = std::string("the body needs \"") + name + "\"";
    return false;
  }
  // Reached only when the type fits, so a caller may call get<>() on `out` without a further
  // check.
  out = *it;
  return true;
}

bool ParseBody(const Request& r, json& body, Response& refusal) {
  // With the last argument false a syntax error gives a discarded value instead of an exception,
  // which Handle would turn into a 500 where a 400 is due.
  body = json::parse(r.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    refusal = Refuse(400, "the body is not a JSON object");
    return false;
  }
  return true;
}

}  // namespace

Response Refuse(int status, const std::string& why) { return {status, {{"error", why}}}; }

std::string NewSecret() { return RandomHex(32); }
// 12 bytes make 24 hex digits. Nothing looks for an id already in use: uniqueness rests on the
// randomness, with the tables' primary keys behind it.
std::string NewId() { return RandomHex(12); }

std::string Sha256Hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // `n` receives the digest's real length, 32 bytes for SHA-256, so the result has 64 digits
  // although `md` has room for larger digests.
  if (EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 failed");
  return Hex(md, n);
}

bool SameSecretHash(const std::string& a, const std::string& b) {
  // The size test comes first because CRYPTO_memcmp reads the same number of bytes from both
  // sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool NameIsValid(const std::string& name, std::string& why) {
  // The game's name field keeps 20 characters; the league takes no more, and none that
  // would break the board's lines.
  size_t characters = 0;
  // Walks the name one encoded character at a time; `i` stands on a lead byte at the start of each
  // round, and `characters` counts code points, not bytes.
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x80 fits no pattern and gets 0. The check below also keeps the inner loop from
    // reading past a name cut off in mid-character.
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > name.size()) {
      why = "the name is not UTF-8";
      return false;
    }
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // Each further byte adds six bits, so C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    uint32_t cp = len == 1 ? c : c & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(name[i + k]);
      if ((cc & 0xC0) != 0x80) {
        why = "the name is not UTF-8";
        return false;
      }
      cp = (cp << 6) | (cc & 0x3f);
    }
    // The least code point each length may carry, indexed by length. It refuses overlong forms: C0
    // 80 decodes to 0, below the 0x80 that two bytes must reach. Surrogates and values past
    // 0x10FFFF are refused with them.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      why = "the name is not UTF-8";
      return false;
    }
    // Covers both control ranges, 0x00 to 0x1F and 0x7F to 0x9F; a newline falls in the first. A
    // plain space, 0x20, passes.
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
      why = "the name holds a control character";
      return false;
    }
    i += len;
    ++characters;
  }
  if (characters == 0) {
    why = "the name is empty";
    return false;
  }
  if (characters > 20) {
    why = "the name is longer than 20 characters";
    return false;
  }
  return true;
}

// A token bucket per key: each allowed request takes one token and time puts them back, so a quiet
// key may send perMinute_ requests at once and then goes on at the steady rate. The lock covers
// the sweep, the refill and the spending, since requests on several threads share the table.
bool RateLimiter::Allow(const std::string& key) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> hold(mutex_);
  // Buckets of keys long quiet are full again; dropped when the table grows, so a flood of
  // addresses cannot fill the memory.
  if (buckets_.size() > 100000) {
    // After a minute's quiet a bucket has refilled to the top, just like a new one, so dropping it
    // changes nothing for its key. The sweep must stay ahead of the lookup below, which keeps a
    // reference into the table.
    for (auto it = buckets_.begin(); it != buckets_.end();)
      it = now - it->second.at > std::chrono::minutes(1) ? buckets_.erase(it) : std::next(it);
  }
  // A key not seen before starts with a full bucket; for a known key try_emplace leaves the stored
  // one as it is and the refill below applies.
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{static_cast<double>(perMinute_), now});
  Bucket& b = it->second;
  if (!fresh) {
    const double seconds = std::chrono::duration<double>(now - b.at).count();
    // At 120 a minute two tokens come back each second: a bucket holding 0.5 reaches 1 after a
    // quarter of a second. The cap keeps a long silence from saving up more than one minute's
    // worth.
    b.tokens = std::min<double>(perMinute_, b.tokens + seconds * perMinute_ / 60.0);
    b.at = now;
  }
  // A refused request costs no token, and the fraction refilled so far is kept, so a client that
  // keeps asking still gets through at the steady rate.
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool League::Authorised(const Request& r, const std::string& id, Player& player, Response& refusal) {
  const std::string prefix = "Bearer ";
  // Without the exact "Bearer " prefix the secret counts as missing. `rfind(prefix, 0)` looks only
  // at position 0, so it is a starts-with test.
  const std::string secret = r.authorization.rfind(prefix, 0) == 0 ? r.authorization.substr(prefix.size()) : "";
  // Hashed whether or not the player exists, so an unknown id costs what a wrong secret does.
  const std::string given = Sha256Hex(secret);
  std::optional<Player> found = store_.FindPlayer(id);
  if (secret.empty() || !found || !SameSecretHash(given, found->secretHash)) {
    refusal = Refuse(401, secret.empty() ? "the request needs the player's secret (Authorization: Bearer SECRET)"
                                         : "unknown player or wrong secret");
    return false;
  }
  // `player` is filled only on success; callers must not use it after a false.
  player = *found;
  return true;
}

Response League::Handle(const Request& r) {
  try {
    // The limit by address comes before routing, so even unknown paths and failed logins count
    // against it. The "addr " and "player " prefixes keep the two kinds of key apart in the one
    // table.
    if (!limiter_.Allow("addr " + r.address)) return Refuse(429, "too many requests from this address");
    if (r.method == "GET" && r.path == "/health") return Health();
    if (r.method == "POST" && r.path == "/players") return Register(r);
    if (r.method == "GET" && r.path == "/opponent") return Opponent(r);
    if (r.method == "POST" && (r.path == "/matches" || r.path == "/match")) return Upload(r);
    if (r.method == "GET" && r.path == "/leaderboard") return Board(r);
    // "/players/" and "/uploads/" are both 9 characters long, so substr(9) is the id.
    if (r.method == "GET" && r.path.rfind("/players/", 0) == 0) return PlayerInfo(r.path.substr(9));
    if (r.method == "GET" && r.path.rfind("/uploads/", 0) == 0) return UploadState(r, r.path.substr(9));
    // Reached when no route matched: a fixed path asked with the wrong method gets 405, anything
    // else 404. A new fixed path must be added to this list as well as to the routes above.
    for (const char* known : {"/health", "/players", "/opponent", "/matches", "/match", "/leaderboard"})
      if (r.path == known) return Refuse(405, "method " + r.method + " is not served at " + r.path);
    return Refuse(404, "nothing is served at " + r.path);
  } catch (const StoreError& e) {
    return Refuse(503, std::string("the store is unavailable: ") + e.what());
  } catch (const std::exception& e) {
    return Refuse(500, e.what());
  }
}

Response League::Health() {
  // Its result is the absence of an exception: a StoreError leaves here for Handle, which answers
  // 503.
  store_.Ping();
  return {200, {{"status", "ok"}, {"store", store_.db().Kind()}, {"schema", Store::LatestVersion()}}};
}

Response League::Register(const Request& r) {
  json body, name;
  Response refusal;
  if (!ParseBody(r, body, refusal)) return refusal;
  std::string why;
  if (!Field(body, "name", json::value_t::string, name, why)) return Refuse(400, why);
  if (!NameIsValid(name.get<std::string>(), why)) return Refuse(400, why);
  Player p;
  p.id = NewId();
  p.name = name.get<std::string>();
  // The plain secret goes out in this one answer; the store gets only its hash, so it cannot be
  // shown again.
  const std::string secret = NewSecret();
  p.secretHash = Sha256Hex(secret);
  store_.AddPlayer(p, NowMs());
  return {201, {{"player", p.id}, {"secret", secret}, {"name", p.name}, {"rating", RatingJson(p.rating)}}};
}

Response League::Opponent(const Request& r) {
  auto it = r.query.find("player");
  if (it == r.query.end()) return Refuse(400, "the request needs ?player=ID");
  Player me;
  Response refusal;
  if (!Authorised(r, it->second, me, refusal)) return refusal;
  // Counted after the secret is checked, so nobody can use up another player's allowance by naming
  // their id.
  if (!limiter_.Allow("player " + me.id)) return Refuse(429, "too many requests from this player");
  const int64_t now = NowMs();
  // Ghosts handed out in the last ten minutes count as met: asking again finds another.
  const std::optional<Ghost> pick =
      store_.PickOpponent(me.id, me.rating.rating, 10, limits_.metLately, now - 10 * 60 * 1000, now);
  if (!pick) return Refuse(404, "no other player has a ghost yet");
  return {200, GhostJson(*pick)};
}

namespace {

// An upload's fields, checked for their types: what the verification needs.
struct UploadBody {
  // `opponent` stays empty when the upload names none, and the match is then stored unrated.
  std::string player, opponent, replay, endHash;
  bool won = false;
  double damage = 0, health = 0;
};

bool ReadUpload(const json& body, UploadBody& u, std::string& why) {
  json player, replay, result, won, damage, health, hash;
  if (!Field(body, "player", json::value_t::string, player, why) ||
      !Field(body, "replay", json::value_t::string, replay, why) ||
      !Field(body, "result", json::value_t::object, result, why))
    return false;
  if (!Field(result, "won", json::value_t::boolean, won, why) ||
      !Field(result, "damageDealt", json::value_t::number_float, damage, why) ||
      !Field(result, "healthLeft", json::value_t::number_float, health, why) ||
      !Field(result, "endHash", json::value_t::string, hash, why)) {
    // Field's message starts with "the body ", 9 characters; cutting them turns `the body needs
    // "won"` into `the result needs "won"`. Changing that wording means changing this number.
    why = "the result " + why.substr(9);
    return false;
  }
  if (auto o = body.find("opponent"); o != body.end() && !o->is_null()) {
    if (!o->is_string()) {
      why = "\"opponent\" is a player's id or null";
      return false;
    }
    u.opponent = o->get<std::string>();
  }
  u.player = player.get<std::string>();
  u.replay = replay.get<std::string>();
  u.won = won.get<bool>();
  u.damage = damage.get<double>();
  u.health = health.get<double>();
  u.endHash = hash.get<std::string>();
  return true;
}

}  // namespace

Response League::Upload(const Request& r) {
  json body;
  Response refusal;
  if (!ParseBody(r, body, refusal)) return refusal;
  UploadBody u;
  std::string why;
  if (!ReadUpload(body, u, why)) return Refuse(400, why);
  Player me;
  if (!Authorised(r, u.player, me, refusal)) return refusal;
  if (!limiter_.Allow("player " + me.id)) return Refuse(429, "too many requests from this player");
  if (u.opponent == me.id) return Refuse(422, "a player cannot fight their own ghost");
  // Without a queue the match is played within the request. Both ways pass on the raw body, so
  // VerifyAndStore reads the same text now or later from a worker.
  if (!limits_.queue) return VerifyAndStore(me, r.body);
  // Verified by a worker: what cannot be played is said now; the rest waits in the store's queue.
  runner::ParsedReplay parsed = runner::ParseReplay(u.replay, runner::kGameVersion);
  if (!parsed.ok()) return Refuse(400, "the replay cannot be read: " + parsed.script.error);
  if (!parsed.sameBuild) return Refuse(409, "the replay was recorded by build " + parsed.build);
  const std::string id = NewId();
  store_.Enqueue(id, me.id, r.body, NowMs());
  return {202, {{"upload", id}, {"state", "queued"}}};
}

Response League::VerifyAndStore(const Player& me, const std::string& text) {
  UploadBody u;
  std::string why;
  // The text is parsed afresh because a worker has nothing but the stored body.
  if (!ReadUpload(json::parse(text, nullptr, false), u, why)) return Refuse(400, why);
  // Said before the replay is played: a match sent again costs no verification. (Storing it
  // checks again, for two copies verified at once.)
  const std::string replayHash = Sha256Hex(u.replay);
  if (store_.HasReplay(replayHash)) return Refuse(409, "this replay was uploaded already");
  Verification v = Verify(u.replay);
  switch (v.verdict) {
    case Verdict::Malformed: return Refuse(400, v.error);
    case Verdict::OtherGame: return Refuse(409, v.error);
    case Verdict::NoMatch: return Refuse(422, v.error);
    case Verdict::Played: break;
  }
  const Outcome& o = v.outcome;
  // Blows and health are whole hundredths on the game's labels; a float's last digits may differ in JSON.
  auto near = [](double a, double b) { return std::fabs(a - b) < 0.005; };
  // An example of the tolerance: 12.34 claimed against 12.3400002 played agrees, 12.35 does not.
  // The end hash must match exactly.
  if (u.won != o.won || !near(u.damage, o.damageDealt) || !near(u.health, o.healthLeft) || u.endHash != o.endHash)
    return {422,
            {{"error", "the match played here ends otherwise than claimed"},
             {"played", {{"won", o.won}, {"damageDealt", o.damageDealt}, {"healthLeft", o.healthLeft}, {"endHash", o.endHash}}}}};

  // The record and the ghost take their values from the match as played here, not from the claim;
  // from the upload come only the opponent and the replay's hash.
  MatchRecord m;
  m.id = NewId();
  m.player = me.id;
  m.opponent = u.opponent;
  m.replayHash = replayHash;
  m.endHash = o.endHash;
  m.won = o.won;
  m.damage = o.damageDealt;
  m.healthLeft = o.healthLeft;
  m.frames = o.frames;
  Ghost g;
  g.name = me.name;
  g.character = o.character;
  g.healthLevel = o.healthLevel;
  g.powerLevel = o.powerLevel;
  g.taps = o.closeness;
  const int64_t now = NowMs();
  RatingChange change;
  // `change` is filled only when the match is stored. With 60 offer minutes, an offer made more
  // than 3,600,000 ms ago no longer counts.
  switch (store_.AcceptMatch(m, g, now, now - int64_t{limits_.offerMinutes} * 60 * 1000, change)) {
    case Store::Accepted::Duplicate: return Refuse(409, "this replay was uploaded already");
    case Store::Accepted::NoOffer: return Refuse(422, "that opponent was not handed to this player lately");
    case Store::Accepted::Stored: break;
  }
  json out = {{"match", m.id},
              {"won", o.won},
              {"rated", !u.opponent.empty()},
              {"rating", RatingJson(change.player)},
              {"ratingChange", change.player.rating - change.playerBefore}};
  if (!u.opponent.empty()) out["opponentRating"] = RatingJson(change.opponent);
  return {201, out};
}

bool League::WorkOnce(const std::string& worker) {
  // The claim lasts 60 s. A verification that takes longer may see its upload claimed by another
  // worker.
  std::optional<QueuedUpload> job = store_.ClaimUpload(worker, NowMs(), 60 * 1000);
  if (!job) return false;
  Response answer;
  try {
    std::optional<Player> me = store_.FindPlayer(job->player);
    answer = me ? VerifyAndStore(*me, job->body) : Refuse(401, "unknown player");
  } catch (const StoreError&) {
    // Left claimed: once its claim runs out another worker takes it again.
    return true;
  }
  // `job->claimed` goes back as proof of the claim: if another worker has taken the upload since,
  // this answer changes nothing.
  store_.FinishUpload(job->id, worker, job->claimed, answer.status, answer.body.dump());
  return true;
}

Response League::UploadState(const Request& r, const std::string& id) {
  // The upload is looked up before the secret is checked, because its row says whose secret is
  // needed.
  std::optional<QueuedUpload> u = store_.FindUpload(id);
  if (!u) return Refuse(404, "no upload " + id);
  Player me;
  Response refusal;
  if (!Authorised(r, u->player, me, refusal)) return refusal;
  json out = {{"upload", id}, {"state", u->state}};
  if (u->state == "done") {
    // The verification's own status, such as 201 or 422, travels in the body; the request for it
    // is answered 200.
    out["status"] = u->status;
    out["answer"] = json::parse(u->answer, nullptr, false);
  }
  return {200, out};
}

Response League::Board(const Request& r) {
  json top = json::array();
  int64_t rank = 0;
  for (const Standing& s : store_.Top(100))
    top.push_back({{"rank", ++rank}, {"player", s.id}, {"name", s.name}, {"rating", s.rating}, {"games", s.games}});
  json out = {{"top", top}};
  // The rank is 0 for an unknown player and for one without a rated match.
  if (auto it = r.query.find("player"); it != r.query.end()) out["rank"] = store_.RankOf(it->second);
  return {200, out};
}

Response League::PlayerInfo(const std::string& id) {
  std::optional<Player> p = store_.FindPlayer(id);
  if (!p) return Refuse(404, "no player " + id);
  json out = {{"player", p->id}, {"name", p->name}, {"rating", RatingJson(p->rating)}, {"games", p->games},
              {"rank", store_.RankOf(p->id)}};
  // "ghost" is left out until the player's first accepted match.
  if (std::optional<Ghost> g = store_.FindGhost(p->id)) out["ghost"] = GhostJson(*g);
  return {200, out};
}

}  // namespace league
