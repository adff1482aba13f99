// The league address rule and the upload queue over the profile's own store: one key per
// upload, the first and next numbers beside them, each change one store transaction; and what
// the league's answers to them say.
#include "league/client.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/log.h"
#include "platform/store.h"

namespace league {

namespace {

// Number 3 is stored under "LeagueUpload.3".
std::string EntryKey(int n) { return std::string(kQueueEntryPrefix) + std::to_string(n); }

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 0x7f may hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool LeagueAddressAllowed(const std::string& url, std::string& why) {
  const std::string u = Lower(url);
  std::string rest;
  bool tls = false;
  if (u.rfind("https://", 0) == 0) {
    rest = u.substr(8);
    tls = true;
  } else if (u.rfind("http://", 0) == 0) {
    rest = u.substr(7);
  } else {
    why = "a league address starts with https:// (or http:// to this machine)";
    return false;
  }
  // The host part ends at the first of these, or runs to the end when there is none:
  // "localhost:8080/x" gives "localhost:8080", and the port is cut off below.
  const size_t end = rest.find_first_of("/?#");
  std::string host = rest.substr(0, end);
  if (host.find('@') != std::string::npos) {
    why = "a league address carries no user name or password";
    return false;
  }
  // An IPv6 host has colons of its own, so it is cut after the bracket instead: "[::1]:8080"
  // becomes "[::1]".
  if (!host.empty() && host[0] == '[') {
    host = host.substr(0, host.find(']') == std::string::npos ? host.size() : host.find(']') + 1);
  } else if (size_t colon = host.find(':'); colon != std::string::npos) {
    host = host.substr(0, colon);
  }
  if (host.empty()) {
    why = "the league address names no host";
    return false;
  }
  if (tls) return true;
  // Whole-string matches, so "localhost.example.org" does not count as this machine.
  if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return true;
  why = "plain http is only for a league on this machine; " + host + " needs https://";
  return false;
}

// The waiting numbers run from first up to but not including next: first 3 and next 7 make 4.
int QueuedUploads(pf::Store& store) {
  return std::max(0, store.GetInt(kQueueNextKey, 0) - store.GetInt(kQueueFirstKey, 0));
}

void QueueUpload(pf::Store& store, pf::Log& log, const nlohmann::json& upload) {
  // Covers the entry and both numbers until the function returns, so next never counts an entry
  // that was not written.
  pf::Store::Transaction queued(store);
  int first = store.GetInt(kQueueFirstKey, 0);
  const int next = store.GetInt(kQueueNextKey, 0);
  store.SetString(EntryKey(next), upload.dump());
  store.SetInt(kQueueNextKey, next + 1);
  // With first 0 and next 16, the new entry makes 17: entry 0 is blanked, first becomes 1 and 16
  // remain.
  while (next + 1 - first > kMaxQueuedUploads) {
    log.Warning("league: the oldest waiting upload is dropped, " + std::to_string(kMaxQueuedUploads) +
                " newer ones wait");
    store.SetString(EntryKey(first++), "");
  }
  store.SetInt(kQueueFirstKey, first);
}

// Looking may also write: blank entries at the front are skipped for good by moving the first
// number past them.
bool OldestUpload(pf::Store& store, int& number, std::string& body) {
  for (int first = store.GetInt(kQueueFirstKey, 0); first < store.GetInt(kQueueNextKey, 0); ++first) {
    body = store.GetString(EntryKey(first));
    if (!body.empty()) {
      number = first;
      return true;
    }
    // An entry answered already whose first number was not moved on (the store failed then).
    store.SetInt(kQueueFirstKey, first + 1);
  }
  return false;
}

Fate FateOf(int status) {
  // Whatever is neither kept here nor 2xx counts as refused, a 302 as much as a 404.
  if (status == 0 || status == 429 || status >= 500) return Fate::Kept;
  return status >= 200 && status < 300 ? Fate::Accepted : Fate::Refused;
}

// A kept upload returns before the transaction opens, so the queue stays exactly as it was and the
// same body is offered next time.
Fate Answered(pf::Store& store, pf::Log& log, int number, int status) {
  const Fate fate = FateOf(status);
  if (fate == Fate::Kept) return fate;
  if (fate == Fate::Refused)
    log.Warning("league: an upload was refused (HTTP " + std::to_string(status) + ") and is dropped");
  pf::Store::Transaction answered(store);
  store.SetString(EntryKey(number), "");
  // If newer uploads pushed this one out while its answer was pending, first is already past it
  // and must not be moved back.
  if (store.GetInt(kQueueFirstKey, 0) == number) store.SetInt(kQueueFirstKey, number + 1);
  return fate;
}

// Asks for the oldest entry afresh each round, relying on Answered to have taken the last one out.
// On a stop, `kept` includes the upload that just failed.
SendReport SendQueued(pf::Store& store, pf::Log& log, const UploadPoster& post) {
  SendReport report;
  int number = 0;
  for (std::string body; OldestUpload(store, number, body);) {
    const Fate fate = Answered(store, log, number, post(body));
    if (fate == Fate::Kept) {
      report.kept = QueuedUploads(store);
      return report;
    }
    ++(fate == Fate::Accepted ? report.accepted : report.refused);
  }
  return report;
}

// Fills in a missing or empty "player" only; a name already there, or a body that is not a JSON
// object, comes back unchanged.
std::string WithPlayer(const std::string& upload, const std::string& player) {
  nlohmann::json body = nlohmann::json::parse(upload, nullptr, false);
  if (!body.is_object() ||
      (body.contains("player") && !(body["player"].is_string() && body["player"].get<std::string>().empty())))
    return upload;
  body["player"] = player;
  return body.dump();
}

// Whatever the league answers is looked at, never trusted to be of the shape asked for.
bool RatingChangeOf(const std::string& answer, double& change) {
  // With exceptions turned off, malformed text parses to a discarded value, which fails is_object.
  const nlohmann::json a = nlohmann::json::parse(answer, nullptr, false);
  if (!a.is_object() || !a.contains("rated") || !a["rated"].is_boolean() || !a["rated"].get<bool>() ||
      !a.contains("ratingChange") || !a["ratingChange"].is_number())
    return false;
  change = a["ratingChange"].get<double>();
  return std::isfinite(change);
}

void TakeRank(pf::Store& store, int status, const std::string& answer) {
  // Any status but 200 leaves a null value here, so the stored rank is not touched.
  const nlohmann::json a = status == 200 ? nlohmann::json::parse(answer, nullptr, false) : nlohmann::json();
  if (a.is_object() && a.contains("rank") && a["rank"].is_number_integer()) store.SetInt(kRankKey, a["rank"].get<int>());
}

// Each field's type is checked before its value is read, because get throws on a mismatched type.
bool GhostIsWhole(const nlohmann::json& g) {
  if (!g.is_object()) return false;
  auto integer = [&](const char* k) { return g.contains(k) && g[k].is_number_integer(); };
  if (!g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty()) return false;
  if (!integer("character") || !integer("healthLevel") || !integer("powerLevel")) return false;
  if (!g.contains("closeness") || !g["closeness"].is_array() || g["closeness"].size() != 10) return false;
  for (const nlohmann::json& c : g["closeness"])
    if (!c.is_number_integer() || c.get<long long>() < 0) return false;
  return true;
}

std::string LeagueName(const std::string& userName) {
  if (userName.empty()) return "Player";
  // Read as unsigned char so the bytes of accented letters, negative where char is signed, do not
  // fall below 0x20 and cost the player their name.
  for (unsigned char c : userName)
    if (c < 0x20 || c == 0x7f) return "Player";
  return userName;
}

}  // namespace league
