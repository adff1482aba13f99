// Fuzzes the name field: any bytes typed into it, confirmed, kept and shown on the HUD.
#include <cstddef>
#include <cstdint>
#include <string>

#include "play.h"
#include "platform/world.h"
#include "scenes/scenes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::NullBuffer sink;
  std::ostream trace(&sink);
  pf::World world(1);
  world.trace().SetSink(&trace);
  scenes::Register(world);
  const std::string name(reinterpret_cast<const char*>(data), size);
  fuzz::PlayFirstRun(world, 120, &name);
  return 0;
}
