// Reads the scene argument: a scene's name or its build index.
#include "runner/scene_resolver.h"

#include <cerrno>
#include <cstdlib>

#include "platform/world.h"

namespace runner {

bool ResolveScene(const pf::World& world, const std::string& scene, int& index, std::string& error) {
  index = 0;
  if (scene.empty()) return true;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(scene.c_str(), &end, 10);
  if (end != scene.c_str() + scene.size()) {
    if (auto i = world.SceneIndex(scene)) {
      index = *i;
      return true;
    }
    error = "no scene named \"" + scene + "\"";
    return false;
  }
  // Compared as the number written: one beyond int (or long long) must not wrap round to a scene.
  if (errno == ERANGE || n < 0 || n >= world.SceneCount()) {
    error = "no scene at build index " + scene + ": the build indices are 0 to " + std::to_string(world.SceneCount() - 1);
    return false;
  }
  index = static_cast<int>(n);
  return true;
}

}  // namespace runner
