/*
 * Workers draw task indices from one shared counter, so a slow task holds up only the thread
 * running it.
 */
#include "platform/jobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pf {

void ParallelFor(size_t count, const std::function<void(size_t)>& task) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  for (size_t i = 0; i < count; ++i) task(i);
#else
  // hardware_concurrency may return 0, hence the minimum of 1. Three tasks on eight cores use
  // three workers, two of them new threads.
  const size_t workers = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) task(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        task(i);
      } catch (...) {
        // An exception leaving a thread's function would end the program, so the first is kept and
        // the loop goes on.
        std::lock_guard<std::mutex> hold(failureLock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  try {
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the work.
  }
  work();  // the calling thread takes its share
  // The threads use this function's locals by reference, so all must finish before it returns or
  // throws.
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
#endif
}

}  // namespace pf
