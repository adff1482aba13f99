/*
 * Converts between keys and their names by arithmetic on enum positions, so letters, digits and
 * named keys must each stay contiguous and in order in Key.
 */
#include "platform/input.h"

namespace pf {

namespace {
// Same order as Key from Left onward: Space, at index 4, becomes Key::Left + 4.
constexpr std::string_view kNamed[] = {"Left", "Right", "Up", "Down", "Space", "Return", "Escape"};
}

std::optional<Key> ParseKey(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(c - 'A');
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
  }
  for (size_t i = 0; i < std::size(kNamed); ++i)
    if (name == kNamed[i]) return static_cast<Key>(static_cast<int>(Key::Left) + static_cast<int>(i));
  return std::nullopt;
}

std::string KeyName(Key key) {
  int k = static_cast<int>(key);
  if (k <= static_cast<int>(Key::Z)) return std::string(1, static_cast<char>('A' + k));
  // Num2 is 28 and Num0 is 26, so this gives '0' + 2.
  if (k <= static_cast<int>(Key::Num9)) return std::string(1, static_cast<char>('0' + k - static_cast<int>(Key::Num0)));
  if (key < Key::Count) return std::string(kNamed[k - static_cast<int>(Key::Left)]);
  return "?";
}

}  // namespace pf
