// The headless runner: plays a scene at a fixed step by script and writes the trace.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/script.h"
#include "content/pack.h"
#include "runner/replay.h"

namespace pf {
class World;
}  // namespace pf

namespace app {

// The bounds of a headless run's clock: up to a day of game time, in steps of a
// millisecond to a second.
inline constexpr double kMaxRunSeconds = 24 * 60 * 60;
inline constexpr double kMinStep = 0.001;
inline constexpr double kMaxStep = 1;

struct RunOptions {
  std::string scene;          // name or build index; empty: build index 0
  uint64_t seed = 1;
  double dt = 1.0 / 60.0;  // kMinStep to kMaxStep
  double seconds = 60;     // 0 to kMaxRunSeconds
  std::string profile = ":memory:";
  bool dev = false;           // place the developer aids on the fighters
  std::shared_ptr<const content::Pack> pack;  // --pack, checked; null: the built-in one
  // --language: the language the run's system asks for (a code such as "es"); empty: none, so
  // the run speaks English unless its profile holds a choice. The environment is never read.
  std::string language;
  // Called with the world once its time is played (--export-gltf), the fighters posed as a
  // window draws them; false, with the error, fails the run (status 1).
  std::function<bool(pf::World&, std::string& error)> atEnd;
  // Sets up the run's outside services once its profile is open (the league); false with the
  // error ends the run with status 2. Null: the local services alone.
  std::function<bool(pf::World& world, std::string& error)> services;
};

// Opens the trace of a run once its profile is open and locked, so that no trace can be aimed
// at the profile: sets `trace` (null for none), or returns false with `error` (status 2). What
// the run traced before (the profile's opening) is written to it first.
using TraceOpener = std::function<bool(std::ostream*& trace, std::string& error)>;

// Runs the script against a fresh world. The trace goes to `trace` (may be null).
// Returns the process exit status; `error` says why when it is not 0.
int RunHeadless(const RunOptions& options, const runner::ParsedScript& script, std::ostream* trace, std::string& error);
int RunHeadless(const RunOptions& options, const runner::ParsedScript& script, const TraceOpener& openTrace,
                std::string& error);

// Plays a recorded game back headless, with its own seed, scene and steps, and the
// services answering as the recording says. Status 1 when the game parts from the
// recorded one (a fingerprint differs), with the frame in `error`.
// A replay recorded under another pack than `pack` (null: the built-in one) is refused, status 2.
int RunReplay(const runner::ParsedReplay& replay, const std::string& profile, std::ostream* trace, std::string& error,
              const std::shared_ptr<const content::Pack>& pack = nullptr);
int RunReplay(const runner::ParsedReplay& replay, const std::string& profile, const TraceOpener& openTrace,
              std::string& error, const std::shared_ptr<const content::Pack>& pack = nullptr);

}  // namespace app
