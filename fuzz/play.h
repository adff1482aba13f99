// What the profile and name fuzz targets do with a world: play the main scene's first run.
#pragma once

#include <ostream>
#include <string>
#include <streambuf>

namespace pf {
class World;
}

namespace fuzz {

// A trace sink that keeps nothing, so every event is still formatted.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Loads the main scene and taps through the first run and into a match for `frames` frames:
// the name (typed into the name field first when given), the first character, every upgrade,
// the start, attack taps, the Magic Punch and the shield; from frame 100 the match ends as a
// win or a loss (`won`), and at frame 170 the end panel's button is tapped.
void PlayFirstRun(pf::World& world, int frames, const std::string* name = nullptr, bool won = true);

}  // namespace fuzz
