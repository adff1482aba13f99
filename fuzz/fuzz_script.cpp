// Fuzzes the script and replay format: the parser, then the cursor's walk over what it accepted.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/script.h"

namespace {
bool AtStart(const app::ScriptCommand& c) { return c.kind == app::ScriptCommand::Kind::StoreSet; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app::ParsedScript script = app::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script.ok()) return 0;
  // What the parser accepts, the runner relies on: finite times from 0 to a day, and every command handed out once.
  for (const app::ScriptCommand& c : script.commands)
    if (!std::isfinite(c.t) || c.t < 0 || c.t > 86400) std::abort();
  app::ScriptCursor cursor(script);
  size_t handed = cursor.TakeAtStart(AtStart).size();
  double last = 0;
  while (const app::ScriptCommand* c = cursor.NextDue(1e300)) {
    if (c->t < last) std::abort();
    last = c->t;
    ++handed;
  }
  if (handed != script.commands.size()) std::abort();
  return 0;
}
