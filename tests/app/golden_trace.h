// The golden trace: one script, one seed and the hash of the trace they give. The
// headless test pins the hash; the window's and the browser's tests compare with it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace golden {

// tests/app/first_turns.txt, beside this header.
inline std::string ScriptPath() {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "first_turns.txt";
}

inline constexpr uint64_t kSeed = 7;
// Longer than the script: it quits at 20 s.
inline constexpr double kSeconds = 25;

// The pinned hash of the trace. Change it only for an intended change of the game's
// behaviour or of the trace format, after reading the new trace (the failing test
// writes it out and names the file).
inline constexpr std::string_view kTraceHash = "7e21ca841fc7c26d";

// FNV-1a, 64 bits, as 16 hex digits: the same on every machine and compiler.
inline std::string Hash(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace golden
