// The page's languages: the catalogues it carries in /locale, and the browser's navigator.languages.
#include <emscripten.h>

#include <cstdlib>
#include <sstream>

#include "runner/system_language.h"

// clang-format off
EM_JS(char*, dialbrawl_languages, (), {
  var wanted = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
  return allocateUTF8(Array.prototype.join.call(wanted, '\n'));
});
// clang-format on

namespace runner {

std::string LocaleFolder() { return "/locale"; }

std::vector<std::string> SystemLanguages() {
  std::vector<std::string> wanted;
  char* list = dialbrawl_languages();
  if (!list) return wanted;
  std::istringstream in(list);
  std::free(list);
  for (std::string one; std::getline(in, one);)
    if (!one.empty()) wanted.push_back(one);
  return wanted;
}

}  // namespace runner
