// The opponent names text of the versus search screen.
#pragma once

#include <string>

namespace scenes {

// The built-in pack's names separated by commas; some pieces are empty on purpose.
std::string OpponentNamesText();

}  // namespace scenes
