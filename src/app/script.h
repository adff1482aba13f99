// The script format now lives in the runner layer under every front-end; these
// names stay for the command line's callers.
#pragma once

#include "runner/script.h"

namespace app {

using runner::ClickObject;
using runner::ParsedScript;
using runner::ParseScript;
using runner::ScriptCommand;
using runner::ScriptCursor;
using runner::TypeInto;

}  // namespace app
