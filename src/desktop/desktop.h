// The desktop front-end: an SDL2 window with OpenGL ES 3.0 that draws and plays
// the scene model and turns taps, clicks, keys and gamepads into the game's input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "content/pack.h"

namespace pf {
class World;
}  // namespace pf

namespace desktop {

struct Options {
  bool fullscreen = false;
  bool windowed = false;  // --windowed: a window, whatever the last run left
  std::string size;     // "WxH" in window points; empty: a phone-shaped window that fits the screen
  std::string profile;  // empty: the player's default profile; ":memory:" keeps nothing
  std::string scene;    // name or build index; empty: build index 0
  uint64_t seed = 1;
  bool dev = false;
  // For tests and screenshots: run this many frames at a fixed 1/60 s step, then quit (0: run until closed).
  int frames = 0;
  // Like `frames`, in seconds of the fixed-step clock (60 frames a second); the larger of the two counts.
  double seconds = 0;
  std::string screenshot;  // PNG of the last frame, written on quitting
  // --still: the scene is played to `stillAt` seconds of the fixed step with nothing drawn (the
  // moment --export-gltf writes), then held there while `frames` frames are only drawn: no step
  // of time, no sound. The benchmarks' picture of the same work as the exported arena.
  bool still = false;
  double stillAt = 0;
  std::string trace;       // the trace as JSON lines to this file, or "-" for stdout; empty: none
  std::string script;      // timed commands in the headless runner's format
  std::string record;      // the replay of the game to this file at exit, or "-" for stdout; empty: kept for a crash only
  std::shared_ptr<const content::Pack> pack;  // --pack, checked; null: the built-in one
  // Sets up the outside services once the profile is open (the league); false with the error:
  // status 2. Null: the host's own.
  std::function<bool(pf::World& world, std::string& error)> services;
};

// Opens the window and plays until it is closed. Returns the exit status and,
// when it is not 0, why in `error`. Defined by the host the build links (host.h).
int Run(const Options& options, std::string& error);

}  // namespace desktop
