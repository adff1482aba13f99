// Plays an uploaded versus match again, headless, with the game's own replay player, and
// says how it ended and what the uploader fielded: the result a claim is checked against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace league {

// The longest match the league plays again: ten minutes of frames at 240 a second.
inline constexpr int64_t kMaxMatchFrames = 10 * 60 * 240;

struct Outcome {
  bool won = false;
  double damageDealt = 0;  // health the opponent lost to the player's blows
  double healthLeft = 0;   // the player's, when the match ended
  std::string endHash;     // the game's fingerprint as the match ended, 8 hex digits
  int64_t frames = 0;      // the frame it ended in
  // The uploader's ghost as the match showed it.
  int character = 0, healthLevel = 0, powerLevel = 0;
  std::vector<double> closeness;  // of each tap the meter dealt, 0 to 1, in order
};

enum class Verdict {
  Played,     // `outcome` holds how it ended
  Malformed,  // not a replay, or beyond what the league plays (400)
  OtherGame,  // another build or pack (409)
  NoMatch,    // played, but no versus match ended in it, or it parted from the recorded game (422)
};

struct Verification {
  Verdict verdict = Verdict::Malformed;
  std::string error;
  Outcome outcome;
};

// One at a time in a process: the game keeps its director in a static.
Verification Verify(std::string_view replayText);

}  // namespace league
