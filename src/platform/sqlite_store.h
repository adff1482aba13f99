// The profile on disk: one SQLite file, written with full synchronisation so a
// completed write survives a killed process, and locked against a second game.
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
};

// Opens (or creates) the profile at `path`. An unreadable or corrupt file is
// renamed aside (never deleted) and a fresh profile takes its place. A profile
// held by another running game is refused.
SqliteOpenResult OpenSqliteStore(const std::string& path);

// $XDG_DATA_HOME/dialbrawl/profile.db, or ~/.local/share/dialbrawl/profile.db.
std::string DefaultProfilePath();

}  // namespace pf
