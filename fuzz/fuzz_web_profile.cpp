// Fuzzes the browser's stored profile: the page's JSON of IndexedDB records, read by
// web_store.cpp as it stands, then played through the first run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "play.h"
#include "platform/world.h"
#include "scenes/scenes.h"
#include "web/web_platform.h"

namespace {
std::string gState;
}  // namespace

// The page's side of web_store.cpp: the state is the fuzzer's input; writes are taken.
extern "C" char* dialbrawl_profile_state() { return strdup(gState.c_str()); }
extern "C" void dialbrawl_profile_stage(const char*, int, int, double, const char*) {}
extern "C" char* dialbrawl_profile_commit() { return nullptr; }
extern "C" void dialbrawl_profile_discard() {}
extern "C" char* dialbrawl_profile_failures() { return nullptr; }
extern "C" char* dialbrawl_profile_take_back() { return nullptr; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The page hands over a C string: the text ends at the first NUL.
  gState.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  fuzz::NullBuffer sink;
  std::ostream trace(&sink);
  pf::World world(1);
  world.trace().SetSink(&trace);
  scenes::Register(world);
  std::string error;
  if (!web::OpenProfile(world, error)) return 0;
  fuzz::PlayFirstRun(world, 90);
  return 0;
}
