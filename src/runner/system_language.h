// What a front-end tells the game about languages: where the shipped catalogues are and which
// languages the system asks for. The desktop's answers are in system_language.cpp, the page's
// in web/web_language.cpp.
#pragma once

#include <string>
#include <vector>

namespace runner {

// DIALBRAWL_LOCALE_DIR when set, else the build's locale/ folder (the page: its own /locale).
std::string LocaleFolder();
// Most wanted first: the desktop's LANGUAGE (a list split by ':'), LC_ALL, LC_MESSAGES and LANG;
// the page's navigator.languages.
std::vector<std::string> SystemLanguages();

}  // namespace runner
