// The profile on disk: one SQLite file, written with full synchronisation so a
// completed write survives a killed process, and locked against a second game
// (the file itself is locked, so every path to it, links included, is refused).
#pragma once

#include <memory>
#include <string>

#include "platform/store.h"

namespace pf {

class Log;

struct SqliteOpenResult {
  std::unique_ptr<StoreBackend> store;  // null when the profile could not be opened
  std::string error;                    // why not, for the player
  std::string movedAside;               // where an unreadable profile was put, if one was
  bool pathIsWrong = false;             // the path names a folder or other non-file: the caller's mistake
};

// Opens (or creates) the profile at `path`. Only a file that is no profile (not a
// database, damaged, or another program's) is renamed aside, never deleted, and a
// fresh profile takes its place. Refused, and left as it is: a profile held by another
// running game, one that cannot be written (file or folder), one the system cannot read
// now (disk full, I/O error), and a path that is a folder. Folders made for a new
// profile are removed again when it cannot be opened.
SqliteOpenResult OpenSqliteStore(const std::string& path);

// $XDG_DATA_HOME/dialbrawl/profile.db, or ~/.local/share/dialbrawl/profile.db.
std::string DefaultProfilePath();

}  // namespace pf
