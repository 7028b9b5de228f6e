#pragma once
// The worker threads of one run: started once, when work first asks for them or earlier when the
// program knows it will soon need them, idle between jobs, joined when the pool goes. A pool of no
// threads is valid (a machine of one core, or a platform without threads): then the caller does
// all the work itself.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace placas {

class WorkerPool {
 public:
  // A pool of at most `threads` worker threads (fewer if the system will not start them).
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // One thread per core; none in a web page, whose workers the page gives.
  static unsigned machineThreads();

  // The number of worker threads the pool may use; 0 means the caller works alone. It can only
  // fall, once the system refuses a thread.
  unsigned capacity() const { return capacity_.load(std::memory_order_relaxed); }

  // Starts the threads now, in the background, and returns at once: a program that will soon
  // give work has them ready by then, started while it does its own start-up. Without it the
  // first job starts them, in the same way.
  void startThreads();

  // A job running on some of the workers. Leaving its scope asks it to stop (see stopRequested)
  // and waits for every worker to return, so that nothing it uses is destroyed under it.
  class Job {
   public:
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // How many workers run it: 0 when the pool has none.
    unsigned workers() const { return workers_; }

   private:
    friend class WorkerPool;
    Job(WorkerPool& pool, unsigned workers) : pool_(pool), workers_(workers) {}
    WorkerPool& pool_;
    unsigned workers_;
  };

  // Runs `task(worker)` on `workers` threads (at most capacity()), worker = 0 .. workers - 1, and
  // returns at once. A task must not throw and should return soon once stopRequested() is true.
  // One job at a time.
  [[nodiscard]] Job start(unsigned workers, std::function<void(unsigned)> task);

  // A pause between two looks at something another thread will change soon, which lets the
  // other threads of the core (and the memory) get on.
  static void relax();

  // True once the running job has been asked to stop.
  bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }

  // Calls `task(item)` for item = 0 .. items - 1, spread over the calling thread and at most
  // `helpers` workers, and returns when all are done. With no helpers no thread is started.
  void forEach(std::size_t items, unsigned helpers, const std::function<void(std::size_t)>& task);

 private:
  // Where a thread sleeps when it has looked long enough: one for each worker and one for the
  // calling thread, so that waking one wakes no other and none waits for another's lock.
  struct Sleeper {
    std::mutex mutex;
    std::condition_variable wake;
  };

  // A thread of the pool: which worker it is, and the system's handle of it.
  struct Thread;
  // Where worker 0 starts, and then starts the others before it takes its first job.
  static void launchOthers(Thread& first);
  // Takes the workers from `from` on off the pool, and off the running job, once the system has
  // refused to start worker `from`.
  void refused(unsigned from);
  void workerLoop(unsigned index);
  void finish();
  // Waits until `value` holds something other than `old` and returns it: looking for a while,
  // then sleeping in `sleeper` until woken (see wakeUp).
  template <class T>
  static T awaitChange(const std::atomic<T>& value, T old, Sleeper& sleeper);
  // Wakes whoever sleeps in `sleeper`, once the value it waits on has changed.
  static void wakeUp(Sleeper& sleeper);

  // What the workers watch: the number of the latest job (above) and how many workers it runs on
  // (below), in one word, so that a worker never pairs one job's number with another's count.
  static constexpr unsigned kCountBits = 24;
  static std::uint64_t jobWord(std::uint64_t job, unsigned workers) {
    return job << kCountBits | workers;
  }

  std::atomic<unsigned> capacity_;
  std::function<void(unsigned)> task_;  // the latest job's; set only while no worker runs one
  std::atomic<std::uint64_t> job_{0};
  std::atomic<unsigned> running_{0};  // workers of the latest job not yet returned
  std::atomic<bool> quit_{false};
  std::atomic<bool> stop_{false};
  std::unique_ptr<Sleeper[]> sleepers_;  // [worker]
  Sleeper caller_;                       // the calling thread's, while it waits for a job's end
  std::unique_ptr<Thread[]> threads_;    // [worker]
  // Whether the threads have been asked for, and while they are being started, how many are;
  // start and refused agree on the job and the capacity under `launch_`.
  bool launched_ = false;
  unsigned starting_ = 0;  // under launch_: threads not yet started or refused
  std::mutex launch_;
  std::condition_variable allStarted_;
};

}  // namespace placas
