// The game's side of the league, the parts that need no screen: whether an address may be a
// league's, and the profile's queue of versus uploads, kept until the league has answered them.
//
//   QueueUpload(world.store(), world.log(), upload);            // a versus match ended
//   SendQueued(world.store(), world.log(), post);               // online again, or at start
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace pf {
class Log;
class Store;
}  // namespace pf

namespace league {

// The profile's keys of the league (none of the game's own).
inline constexpr const char* kLeagueAddressKey = "LeagueAddress";  // the league set in the game
inline constexpr const char* kPlayerKey = "LeaguePlayer";           // the player's id there, once registered
inline constexpr const char* kSecretKey = "LeagueSecret";           // their secret: a credential, never traced
// The ghost of the versus match at hand (the league's JSON of it); "" for the simulated opponent.
inline constexpr const char* kGhostKey = "LeagueGhost";
inline constexpr const char* kQueueFirstKey = "LeagueUploadFirst";  // the oldest waiting
inline constexpr const char* kQueueNextKey = "LeagueUploadNext";    // the number the next one gets
inline constexpr const char* kQueueEntryPrefix = "LeagueUpload.";   // + its number; "" once answered
// What the league last said of the player: the rating change of the last verified versus
// match (shown on its end panel) and the rank on the board (the settings panel; 0: not on it).
inline constexpr const char* kRatingChangeKey = "LeagueRatingChange";
inline constexpr const char* kRankKey = "LeagueRank";
// The end panel's text of the rating change, and the settings panel's of the league.
inline constexpr const char* kRatingTextObject = "LeagueRating";
inline constexpr const char* kLeagueTextObject = "LeagueAddressText";
inline constexpr const char* kRankTextObject = "LeagueRankText";
// Matches waiting beyond this many push out the oldest (with a log line): a player long
// offline keeps their latest.
inline constexpr int kMaxQueuedUploads = 16;

// https to anywhere; plain http only to this machine (127.0.0.1, ::1, localhost). False with why.
bool LeagueAddressAllowed(const std::string& url, std::string& why);

// Adds an upload (the body of POST /matches) to the queue, durably before it returns.
void QueueUpload(pf::Store& store, pf::Log& log, const nlohmann::json& upload);
int QueuedUploads(pf::Store& store);

// The oldest upload waiting, with its number in the queue; false when none waits.
bool OldestUpload(pf::Store& store, int& number, std::string& body);

enum class Fate { Accepted, Refused, Kept };
// What the league's `status` (0: no answer) means for upload `number`: accepted (2xx) and
// refused (any 4xx but 429) leave the queue, a refusal with a log line; the rest is kept.
Fate FateOf(int status);
Fate Answered(pf::Store& store, pf::Log& log, int number, int status);

// Sends one body and gives the league's status, or 0 when no answer came (offline, a time-out,
// a dropped connection).
using UploadPoster = std::function<int(const std::string& body)>;

struct SendReport {
  int accepted = 0;  // 2xx
  int refused = 0;   // any 4xx but 429 (409: sent before, or another build): dropped, logged, never sent again
  int kept = 0;      // left for later: no answer, 429 or 5xx
};

// Sends the queue oldest first; stops at the first upload the league could not take now and
// keeps it and the rest. Each one leaves the queue only once answered.
SendReport SendQueued(pf::Store& store, pf::Log& log, const UploadPoster& post);

// An upload as it is sent: one made before the player was registered names them now.
std::string WithPlayer(const std::string& upload, const std::string& player);

// How an accepted upload's answer moved the rating; false when it rated nothing (the simulated
// opponent) or is not of the league's shape.
bool RatingChangeOf(const std::string& answer, double& change);

// A leaderboard's answer (GET /leaderboard?player=ID, `status` 0 for none): the player's rank is
// kept for the settings panel; anything else leaves the kept one.
void TakeRank(pf::Store& store, int status, const std::string& answer);

// A ghost as the league sends it, checked: an object with a name, a character, the two levels
// and ten closeness counts. False for anything else.
bool GhostIsWhole(const nlohmann::json& ghost);

// A name the league takes: the game's own, or a stand-in while the player has none (or one the
// league's name rule would refuse for its control characters).
std::string LeagueName(const std::string& userName);

}  // namespace league
