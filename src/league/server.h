// The league's requests: registering, asking for an opponent, uploading a match, the board.
// Handle() is the whole of it, free of the network, so the HTTP front and the fuzzer share it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "league/store.h"

namespace league {

struct Limits {
  size_t maxBody = 2 << 20;    // bytes of a request's body
  int perMinute = 120;         // requests of one player, and of one address
  int offerMinutes = 60;       // how long a ghost handed out may be fought and uploaded
  int metLately = 5;           // the last this many opponents are found again only when no other is near
  bool queue = false;          // uploads wait in the store's queue for the verification workers (202)
};

struct Request {
  std::string method, path, body, address, authorization;
  std::map<std::string, std::string> query;
};

struct Response {
  int status = 200;
  nlohmann::json body;
};

// Requests allowed per key a minute, refilled evenly.
class RateLimiter {
 public:
  explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}
  bool Allow(const std::string& key);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

class League {
 public:
  League(Store& store, Limits limits) : store_(store), limits_(limits), limiter_(limits.perMinute) {}
  // Answers one request; never throws.
  Response Handle(const Request& r);
  const Limits& limits() const { return limits_; }
  // A verification worker's turn: the oldest queued upload verified and stored, its answer kept
  // for GET /uploads/ID. False when the queue is empty.
  bool WorkOnce(const std::string& worker);

 private:
  Response Register(const Request& r);
  Response Opponent(const Request& r);
  Response Upload(const Request& r);
  Response VerifyAndStore(const Player& me, const std::string& body);
  Response UploadState(const Request& r, const std::string& id);
  Response Board(const Request& r);
  Response PlayerInfo(const std::string& id);
  Response Health();
  // The player named by `id` when the request carries their secret; otherwise a 401 in `refusal`.
  bool Authorised(const Request& r, const std::string& id, Player& player, Response& refusal);

  Store& store_;
  Limits limits_;
  RateLimiter limiter_;
};

// Errors as every refusal carries them: {"error": why}.
Response Refuse(int status, const std::string& why);

// A name as the game takes one: 1 to 20 characters of UTF-8, no control characters.
bool NameIsValid(const std::string& name, std::string& why);

// 256 bits from the system's random source, as 64 hex digits; and SHA-256 as hex.
std::string NewSecret();
std::string NewId();
std::string Sha256Hex(std::string_view data);
// Equal hex strings of equal length, compared in time that does not depend on where they differ.
bool SameSecretHash(const std::string& a, const std::string& b);

}  // namespace league
