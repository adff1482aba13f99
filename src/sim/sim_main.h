// The simulator's command line: dialbrawl --simulate ...
#pragma once

namespace sim {

// argv[1] is "--simulate". Returns the process exit status (2 for a usage error).
int Main(int argc, char** argv);

}  // namespace sim
