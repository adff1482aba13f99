// The profile file of a native front-end, or a profile in memory that keeps nothing.
#include "runner/profile.h"

#include <utility>

#include "platform/sqlite_store.h"
#include "platform/world.h"

namespace runner {

bool OpenProfile(pf::World& world, const std::string& profile, std::string& error, int* status, std::string* notice) {
  if (profile == ":memory:") {
    world.store().SetBackend(pf::MakeMemoryStore());
    return true;
  }
  pf::SqliteOpenResult r = pf::OpenSqliteStore(profile);
  if (!r.store) {
    error = r.error;
    if (status) *status = r.pathIsWrong ? 2 : 1;
    return false;
  }
  if (!r.movedAside.empty()) {
    const std::string words =
        "the profile could not be read; it was kept as " + r.movedAside + " and a fresh profile was started";
    world.log().Warning(words);
    if (notice) *notice = words;
  }
  world.store().SetBackend(std::move(r.store));
  return true;
}

}  // namespace runner
