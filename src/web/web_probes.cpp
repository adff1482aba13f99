// The page's answers to desktop/host_probes.h.
#include "desktop/host_probes.h"

#include <emscripten.h>

// clang-format off
// A WebGL extension is there only once asked for by name.
EM_JS(int, dialbrawl_parallel_compile, (), {
  return typeof GLctx !== 'undefined' && GLctx && GLctx.getExtension('KHR_parallel_shader_compile') ? 1 : 0;
});
// clang-format on

namespace desktop {

// The page's clock counts from its navigation, which is its launch.
double MillisecondsSinceLaunch(const char*) { return emscripten_get_now(); }

bool DriverCompilesInParallel() { return dialbrawl_parallel_compile() != 0; }

}  // namespace desktop
