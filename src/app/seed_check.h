// The check of a --seed given on a command line (the game's and the simulator's).
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

namespace app {

// The seed is 64 bits: a larger number would be cut to its maximum without a word, a negative one wrap round.
inline CLI::Validator Seed() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        std::strtoull(text.c_str(), &end, 0);
        bool ok = !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) &&
                  end == text.c_str() + text.size() && errno != ERANGE;
        return ok ? std::string() : "\"" + text + "\" is not a seed: a whole number from 0 to 18446744073709551615";
      },
      "N");
}

}  // namespace app
