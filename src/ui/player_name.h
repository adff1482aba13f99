// The player's name on the labels: no longer than the name field lets a player type,
// so a name of any length kept from an older game or edited into the profile is cheap
// to draw every frame.
#pragma once

#include <string>

#include "platform/ui.h"

namespace Korvane {

// As many letters as the name's labels show at a readable size.
inline constexpr int kNameCharacterLimit = 20;

inline std::string ShownName(std::string stored) {
  return pf::FirstCharacters(std::move(stored), static_cast<size_t>(kNameCharacterLimit));
}

}  // namespace Korvane
