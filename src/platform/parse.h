// Reading a whole number out of text the game did not write itself: a script's argument, a label.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pf {

// The whole text must be one decimal int (a sign allowed, as strtol reads it), within 32 bits:
// "12x", "", "1e3" and 2^31 are not ints, so a typo never reads as a smaller number.
inline bool ParseInt(std::string_view text, int& out) {
  if (text.empty()) return false;
  std::string s(text);  // strtol needs the text to end in a null
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size() || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace pf
