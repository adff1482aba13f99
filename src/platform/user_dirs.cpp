/*
 * Looks a directory up in the environment on each call; it neither creates the directory nor
 * checks that it exists.
 */
#include "platform/user_dirs.h"

#include <cstdlib>

namespace pf {

std::string UserDir(const char* variable, const char* underHome) {
  const char* dir = std::getenv(variable);
  if (dir && *dir == '/') return dir;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/" + underHome;
  return "";
}

}  // namespace pf
