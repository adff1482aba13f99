// The desktop's languages: the catalogues beside the build, the wishes in the environment.
#include "runner/system_language.h"

#include <cstdlib>
#include <sstream>

namespace runner {

std::string LocaleFolder() {
  if (const char* dir = std::getenv("DIALBRAWL_LOCALE_DIR"); dir && *dir) return dir;
  return DIALBRAWL_BUILD_LOCALE_DIR;
}

std::vector<std::string> SystemLanguages() {
  std::vector<std::string> wanted;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::istringstream in(list);
    for (std::string one; std::getline(in, one, ':');)
      if (!one.empty()) wanted.push_back(one);
  }
  // The first of these that is set is the locale's language; the others are overridden by it.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) {
      wanted.push_back(v);
      break;
    }
  return wanted;
}

}  // namespace runner
