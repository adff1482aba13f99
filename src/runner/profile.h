// Opens the profile a native front-end was given (the browser keeps its own in IndexedDB).
#pragma once

#include <string>

#include "platform/catalog.h"

namespace pf {
class World;
}

namespace runner {

// What the player is told once, in the game, about their profile: the English words the log
// and the trace keep, and the same words as a message the screen says in the player's language.
struct ProfileNotice {
  std::string words;
  pf::Message message;
  bool empty() const { return words.empty(); }
};

// Opens the profile named on the command line (":memory:" or a path) into the world's store.
// When it cannot, `status` (if given) is the exit status: 2 for a path that names no
// profile file (a folder), 1 for a profile that cannot be used now.
// `notice` (if given) receives the words for the player when an unreadable profile was kept
// aside and a fresh one started (also logged as a warning).
bool OpenProfile(pf::World& world, const std::string& profile, std::string& error, int* status = nullptr,
                 ProfileNotice* notice = nullptr);

// Whether the output `path` ("-": standard output), named `what` in the message, may be
// written: false, with `error`, when it is the open profile or one of its journal files, by
// whatever name. Checked before it is opened; it is not cut, nor left made, when refused.
bool OutputIsNotTheProfile(const std::string& path, const std::string& what, std::string& error);

}  // namespace runner
