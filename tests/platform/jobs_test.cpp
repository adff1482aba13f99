// Work spread over the cores: every task runs once, whatever the count, and a failing task
// is reported only after the others are done.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/jobs.h"

namespace {

TEST(ParallelFor, RunsEveryTaskExactlyOnce) {
  for (size_t count : {0u, 1u, 2u, 7u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    pf::ParallelFor(count, [&](size_t i) { runs[i].fetch_add(1); });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i << " of " << count;
  }
}

TEST(ParallelFor, AFailingTaskIsThrownAfterTheOthersFinish) {
  std::atomic<int> done{0};
  EXPECT_THROW(pf::ParallelFor(64,
                               [&](size_t i) {
                                 if (i == 5) throw std::runtime_error("task 5");
                                 done.fetch_add(1);
                               }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 63);
}

}  // namespace
