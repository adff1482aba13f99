// Fuzzes the command line: main() as it stands, with the headless run and the replay replaced
// by a check that what reached them is within the documented bounds. Arguments are the
// input split at NUL bytes. Runs in a scratch folder (the trace option makes files).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/runner.h"

int DialbrawlMain(int argc, char** argv);

namespace app {
int RunHeadless(const RunOptions& options, const ParsedScript& script, const TraceOpener& openTrace, std::string& error) {
  if (!(options.dt >= kMinStep && options.dt <= kMaxStep)) std::abort();
  if (!(options.seconds >= 0 && options.seconds <= kMaxRunSeconds)) std::abort();
  if (!script.ok()) std::abort();
  std::ostream* trace = nullptr;
  return openTrace(trace, error) ? 0 : 2;
}
int RunReplay(const runner::ParsedReplay& replay, const std::string&, const TraceOpener& openTrace, std::string& error,
              const std::shared_ptr<const content::Pack>&) {
  if (!replay.ok()) std::abort();
  std::ostream* trace = nullptr;
  return openTrace(trace, error) ? 0 : 2;
}
}  // namespace app

// The simulator's own flags are not this target's: it forks workers and plays careers (so
// does --check-pack --balance, once the pack is checked).
namespace sim {
int Main(int, char**) { return 0; }
int CheckBands(const std::string&, std::ostream&, std::ostream&) { return 0; }
}  // namespace sim

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A script the fuzzer can name ("--script s.txt"); paths elsewhere are not followed (see below).
  std::ofstream("s.txt") << "0.5 click NameConfirm\n1 quit\n";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"dialbrawl"};
  std::string arg;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  // Only names in the scratch folder: a device or FIFO named as the script would wait forever.
  for (const std::string& a : args)
    if (a.find('/') != std::string::npos && a != args[0]) return 0;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  DialbrawlMain(static_cast<int>(args.size()), argv.data());
  return 0;
}
