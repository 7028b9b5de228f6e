// The pool hands each job to the workers it names, each exactly once, however fast the jobs
// follow one another and however many workers each takes.

#include "model/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace placas {
namespace {

// Jobs back to back, of every size and every number of helpers in turn: every item is called
// once, on whichever thread, and forEach returns only when all are done.
TEST(WorkerPoolTest, ForEachCallsEveryItemOnceInJobsBackToBack) {
  WorkerPool pool(6);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t items = static_cast<std::size_t>(round % 37);
    const unsigned helpers = static_cast<unsigned>(round % 9);
    const auto calls = std::make_unique<std::atomic<int>[]>(items + 1);
    pool.forEach(items, helpers, [&](std::size_t item) { calls[item].fetch_add(1); });
    for (std::size_t item = 0; item < items; ++item) {
      ASSERT_EQ(calls[item].load(), 1) << "item " << item << " of " << items << ", round " << round;
    }
  }
}

// A job runs once on each of the workers it asks for (no more than the pool has), each with its
// own index, whether it asks for few or many after a job that asked for the other.
TEST(WorkerPoolTest, AJobRunsOnceOnEachWorkerItNames) {
  WorkerPool pool(5);
  const unsigned asked[] = {1, 5, 2, 9, 5, 1, 3, 4, 0, 5};
  for (int round = 0; round < 200; ++round) {
    const unsigned workers = asked[round % std::size(asked)];
    std::vector<std::atomic<int>> runs(8);
    {
      const WorkerPool::Job job = pool.start(workers, [&](unsigned index) { runs[index]++; });
      EXPECT_EQ(job.workers(), std::min(workers, 5u));
    }
    for (unsigned index = 0; index < runs.size(); ++index) {
      const int expected = index < std::min(workers, 5u) ? 1 : 0;
      ASSERT_EQ(runs[index].load(), expected) << "worker " << index << " of " << workers;
    }
  }
}

// Threads started ahead of the work, in the background, take the jobs that follow at once, while
// they are still being started: each job runs once on each worker it names, and a pool that goes
// before any job waits for its threads to start and joins them.
TEST(WorkerPoolTest, ThreadsStartedAheadTakeTheJobsThatFollowOnceEach) {
  for (int round = 0; round < 100; ++round) {
    WorkerPool pool(7);
    pool.startThreads();
    pool.startThreads();           // a second call changes nothing
    if (round % 4 == 3) continue;  // gone before any job
    for (const unsigned workers : {7u, 3u, 7u}) {
      std::vector<std::atomic<int>> runs(7);
      {
        const WorkerPool::Job job = pool.start(workers, [&](unsigned index) { runs[index]++; });
        EXPECT_EQ(job.workers(), workers);
      }
      for (unsigned index = 0; index < runs.size(); ++index) {
        ASSERT_EQ(runs[index].load(), index < workers ? 1 : 0)
            << "worker " << index << " of " << workers << ", round " << round;
      }
    }
  }
}

// Leaving a job's scope asks its workers to stop and waits for them: a task that runs until asked
// returns, and nothing of the job is left running.
TEST(WorkerPoolTest, LeavingAJobStopsAndWaitsForItsWorkers) {
  WorkerPool pool(4);
  std::atomic<int> running{0};
  std::atomic<int> returned{0};
  {
    const WorkerPool::Job job = pool.start(4, [&](unsigned) {
      running++;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!pool.stopRequested() && std::chrono::steady_clock::now() < limit) {
      }
      returned++;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (running.load() < 4 && std::chrono::steady_clock::now() < limit) {
    }
    ASSERT_EQ(running.load(), 4) << "the workers did not all start";
    EXPECT_FALSE(pool.stopRequested());
  }
  EXPECT_EQ(returned.load(), 4);
  EXPECT_TRUE(pool.stopRequested());
}

}  // namespace
}  // namespace placas
