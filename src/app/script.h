// The headless runner's script: one command a line, each starting with the
// runner's clock in seconds at which it runs; '#' starts a comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace app {

struct ScriptCommand {
  enum class Kind { Call, Click, Type, KeyDown, KeyUp, StoreSet, Ad, Net, TimeScale, Quit };
  double t = 0;
  int line = 0;
  Kind kind = Kind::Quit;
  std::string target;   // TYPE, OBJECT, KEY or store key
  std::string handler;  // for call; the store type for store set; the outcome for ad
  std::vector<pf::Value> args;  // call arguments; the value for type, store set and timescale
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;  // in file order
  std::string error;                    // "line N: what is wrong", empty when fine
  bool ok() const { return error.empty(); }
};

ParsedScript ParseScript(std::string_view text);

}  // namespace app
