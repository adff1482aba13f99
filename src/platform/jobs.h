// Work spread over the machine's cores, for the expensive things made once at start-up
// (sounds, texture pixels). Each task must stand alone: what it makes may not depend on
// which thread ran it or in what order, so results stay the same on every machine.
#pragma once

#include <cstddef>
#include <functional>

namespace pf {

// Runs task(i) for every i in [0, count) and returns when all are done. Where the platform
// has no threads (the browser build), or none can be started, the tasks run in turn on the
// calling thread. The first exception a task throws is thrown again here, after the other
// tasks have finished.
void ParallelFor(size_t count, const std::function<void(size_t)>& task);

}  // namespace pf
