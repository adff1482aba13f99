// The opponent names text of the versus search screen.
#pragma once

namespace scenes {

// Names separated by commas; some pieces are empty on purpose.
const char* OpponentNamesText();

}  // namespace scenes
