// The profile file of a native front-end, or a profile in memory that keeps nothing.
#include "runner/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/sqlite_store.h"
#include "platform/world.h"

namespace runner {

bool OpenProfile(pf::World& world, const std::string& profile, std::string& error, int* status, ProfileNotice* notice) {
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
    if (notice)
      *notice = {words, pf::Tr("The profile could not be read; it was kept as %s and a fresh profile was started.", {r.movedAside})};
  }
  world.store().SetBackend(std::move(r.store));
  return true;
}

bool OutputIsNotTheProfile(const std::string& path, const std::string& what, std::string& error) {
  struct stat st {};
  bool made = false;
  if (path == "-") {
    // A closed standard output fails at the first write, and says so then.
    if (::fstat(1, &st) != 0) return true;
  } else if (::stat(path.c_str(), &st) != 0) {
    // A name not there yet can still be the profile's: a journal SQLite has yet to make. Made
    // here, empty, it is found under the journal's name too.
    auto endsWith = [&](const char* side) {
      const std::string s(side);
      return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (!endsWith("-wal") && !endsWith("-shm") && !endsWith("-journal")) return true;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return true;  // the output's own open says why
    made = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!made) return true;
  }
  const std::string profile = pf::OpenProfileNamed(st);
  if (profile.empty()) return true;
  if (made) ::unlink(path.c_str());
  error = "the " + what + " " + (path == "-" ? std::string("(standard output)") : path) + " is the profile " + profile +
          " or its journal; writing it would destroy the profile: give another file";
  return false;
}

}  // namespace runner
