// Where a person's files of each kind go, by the XDG convention.
#pragma once

#include <string>

namespace pf {

// $`variable` when it is an absolute path (a relative one is invalid by the convention and
// ignored), else $HOME/`underHome`; "" when neither is set.
std::string UserDir(const char* variable, const char* underHome);

}  // namespace pf
