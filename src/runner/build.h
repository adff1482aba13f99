// The game's version, the one name of a build: `--version` prints it and every replay carries it.
#pragma once

namespace runner {
inline constexpr const char* kGameVersion = "0.1.0";
}
