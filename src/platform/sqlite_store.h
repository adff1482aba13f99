// The profile on disk: one SQLite file, written with full synchronisation so a
// completed write survives a killed process, and locked against a second game
// (the file itself is locked, so every path to it, links included, is refused).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/store.h"

namespace pf {

class Log;

struct SqliteOpenResult {
  std::unique_ptr<StoreBackend> store;  // null when the profile could not be opened
  std::string error;                    // why not, for the player
  std::string movedAside;               // where an unreadable profile was put, if one was
  bool pathIsWrong = false;             // the path names a folder or other non-file, or is too long: the caller's mistake
};

// Opens (or creates) the profile at `path`. Only a file that is no profile (not a
// database, damaged, or another program's) is renamed aside, never deleted, and a
// fresh profile takes its place. Refused, and left as it is: a profile held by another
// running game, one that cannot be written (file or folder), one the system cannot read
// now (disk full, I/O error), one with more names than one (hard links), one whose full
// path is longer than SQLite takes, and a path that is a folder. A name SQLite would read
// as a URI ("file:...") is taken as the path it spells. Folders made for a new
// profile are removed again when it cannot be opened.
SqliteOpenResult OpenSqliteStore(const std::string& path);

// When `file` is a profile this game has open, or a journal file of one, the name it was
// given (an output written there would destroy it); "" otherwise.
std::string OpenProfileNamed(const struct stat& file);

// $XDG_DATA_HOME/dialbrawl/profile.db, or ~/.local/share/dialbrawl/profile.db.
std::string DefaultProfilePath();

}  // namespace pf
