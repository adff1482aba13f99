// The desktop's answers to desktop/host_probes.h.
#include "desktop/host_probes.h"

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace desktop {

// Answers two start-up questions: how long ago the launch was, by the wall clock because the given
// text counts from the epoch, and whether the current GL context lists the parallel compile
// extension.
double MillisecondsSinceLaunch(const char* launchText) {
  using namespace std::chrono;
  // Parsed on the first call only; later calls keep this launch time whatever text they pass.
  static const auto launch = system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(std::atoll(launchText))));
  return duration<double, std::milli>(system_clock::now() - launch).count();
}

bool DriverCompilesInParallel() {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i)
    if (const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        name && std::strcmp(name, "GL_KHR_parallel_shader_compile") == 0)
      return true;
  return false;
}

}  // namespace desktop
