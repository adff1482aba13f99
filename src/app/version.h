/*
 * Gives app code the runner's version string under its own namespace.
 */
#pragma once

#include "runner/build.h"

namespace app {
inline constexpr const char* kVersion = runner::kGameVersion;
}
