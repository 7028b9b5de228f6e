#include "model/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

// Native builds start their threads through the system's own call where it has one: a standard
// thread hands its new thread a block to free, and that first free gives the thread a memory arena
// of its own, mapped and unmapped while the other workers take their first pages.
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#define PLACAS_POOL_PTHREADS 1
#else
#include <thread>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace placas {

namespace {

// How long a thread that waits for the next job, or for the end of one, looks before it sleeps.
// An evaluation runs its jobs back to back and each lasts milliseconds or less: waking a thread
// that sleeps costs tens of microseconds, more than the whole of a small job. Not longer: a pool
// has a thread a core, and the calling thread, which goes on once a job ends, would have to share
// a core with one that looks.
constexpr std::chrono::microseconds kLookingTime{50};

}  // namespace

void WorkerPool::relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

struct WorkerPool::Thread {
  WorkerPool* pool = nullptr;
  unsigned index = 0;
#ifdef PLACAS_POOL_PTHREADS
  pthread_t handle{};
#else
  std::thread handle;
#endif

  // Starts the thread on body(*this); false when the system will not start it.
  bool start(void (*body)(Thread&)) {
#ifdef PLACAS_POOL_PTHREADS
    struct Entry {
      static void* run(void* thread) {
        Thread& self = *static_cast<Thread*>(thread);
        self.body(self);
        return nullptr;
      }
    };
    this->body = body;
    return pthread_create(&handle, nullptr, &Entry::run, this) == 0;
#else
    try {
      handle = std::thread([this, body] { body(*this); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
#endif
  }

  void join() {
#ifdef PLACAS_POOL_PTHREADS
    pthread_join(handle, nullptr);
#else
    handle.join();
#endif
  }

#ifdef PLACAS_POOL_PTHREADS
  void (*body)(Thread&) = nullptr;
#endif
};

WorkerPool::WorkerPool(unsigned threads)
    : capacity_(std::min(threads, (1u << kCountBits) - 1)),
      sleepers_(std::make_unique<Sleeper[]>(capacity_)),
      threads_(std::make_unique<Thread[]>(capacity_)) {
  for (unsigned t = 0; t < capacity(); ++t) {
    threads_[t].pool = this;
    threads_[t].index = t;
  }
}

template <class T>
T WorkerPool::awaitChange(const std::atomic<T>& value, T old, Sleeper& sleeper) {
  const auto until = std::chrono::steady_clock::now() + kLookingTime;
  for (unsigned look = 1;; ++look) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    relax();
    if (look % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
  }
  std::unique_lock lock(sleeper.mutex);
  T now = value.load(std::memory_order_acquire);
  while (now == old) {
    sleeper.wake.wait(lock);
    now = value.load(std::memory_order_acquire);
  }
  return now;
}

void WorkerPool::wakeUp(Sleeper& sleeper) {
  // Taking the lock after the change means that the sleeper either saw the change before it
  // slept or is asleep now, to be woken.
  { const std::lock_guard lock(sleeper.mutex); }
  sleeper.wake.notify_one();
}

unsigned WorkerPool::machineThreads() {
#ifdef __EMSCRIPTEN__
  return 0;  // a page's workers are the page's to give (host/page/WebPresenter.h)
#else
  return std::thread::hardware_concurrency();
#endif
}

WorkerPool::~WorkerPool() {
  unsigned started = 0;
  {
    std::unique_lock lock(launch_);
    allStarted_.wait(lock, [this] { return starting_ == 0; });
    started = launched_ ? capacity() : 0;
  }
  quit_.store(true, std::memory_order_relaxed);
  job_.fetch_add(jobWord(1, 0), std::memory_order_release);
  for (unsigned t = 0; t < started; ++t) wakeUp(sleepers_[t]);
  for (unsigned t = 0; t < started; ++t) threads_[t].join();
}

void WorkerPool::startThreads() {
  unsigned threads = 0;
  {
    const std::lock_guard lock(launch_);
    if (launched_) return;
    launched_ = true;
    threads = capacity();
    starting_ = threads;
  }
  if (threads == 0) return;
#ifdef __EMSCRIPTEN__
  // A page's thread starts only once the program's own thread is free to start it: so all are
  // started here, by that thread, rather than by a worker that would wait for it.
  for (unsigned t = 0; t < threads; ++t) {
    if (!threads_[t].start([](Thread& self) { self.pool->workerLoop(self.index); })) {
      refused(t);
      return;
    }
  }
  {
    const std::lock_guard lock(launch_);
    starting_ = 0;
  }
  allStarted_.notify_all();
#else
  // Worker 0 starts the others, so that the calling thread goes on with its own work at once.
  if (!threads_[0].start(&WorkerPool::launchOthers)) refused(0);
#endif
}

void WorkerPool::launchOthers(Thread& first) {
  WorkerPool& pool = *first.pool;
  bool allStarted = true;
  for (unsigned t = 1; t < pool.capacity(); ++t) {
    if (!pool.threads_[t].start([](Thread& self) { self.pool->workerLoop(self.index); })) {
      pool.refused(t);
      allStarted = false;
      break;
    }
  }
  if (allStarted) {
    const std::lock_guard lock(pool.launch_);
    pool.starting_ = 0;
  }
  pool.allStarted_.notify_all();
  pool.workerLoop(first.index);
}

void WorkerPool::refused(unsigned from) {
  {
    const std::lock_guard lock(launch_);
    capacity_.store(from, std::memory_order_relaxed);
    starting_ = 0;
    // The job that counts on workers that will never run it is done without them.
    const unsigned counted =
        static_cast<unsigned>(job_.load(std::memory_order_relaxed) & ((1u << kCountBits) - 1));
    if (counted > from) {
      const unsigned missing = counted - from;
      if (running_.fetch_sub(missing, std::memory_order_acq_rel) == missing) wakeUp(caller_);
    }
  }
  allStarted_.notify_all();
}

void WorkerPool::workerLoop(unsigned index) {
  // A worker started while a job runs that counts it takes that job up at once; one that job
  // does not count waits for the next.
  std::uint64_t seen = 0;
  for (;;) {
    seen = awaitChange(job_, seen, sleepers_[index]);
    if (quit_.load(std::memory_order_relaxed)) return;
    const unsigned workers = static_cast<unsigned>(seen & ((1u << kCountBits) - 1));
    if (index >= workers) continue;
    task_(index);
    // The last to return wakes whoever waits for the job to end.
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) wakeUp(caller_);
  }
}

WorkerPool::Job WorkerPool::start(unsigned workers, std::function<void(unsigned)> task) {
  bool launched = true;
  {
    // Under the lock, so that a thread the system refuses is taken off this job or off the pool
    // before it, never neither.
    const std::lock_guard lock(launch_);
    workers = std::min(workers, capacity());
    if (workers == 0) return Job(*this, 0);
    launched = launched_;
    task_ = std::move(task);
    running_.store(workers, std::memory_order_relaxed);
    stop_.store(false, std::memory_order_relaxed);
    // The job's number changes with its count: a released word the workers acquire, after which
    // they see the task and the count of the job it names.
    const std::uint64_t latest = job_.load(std::memory_order_relaxed);
    job_.store(jobWord((latest >> kCountBits) + 1, workers), std::memory_order_release);
  }
  if (launched) {
    for (unsigned t = 0; t < workers; ++t) wakeUp(sleepers_[t]);
  } else {
    // The first job starts the threads, each of which takes it up as it starts. Those the system
    // would not start at once are off the job (and the job's count): a job none will run is the
    // caller's alone.
    startThreads();
    workers = std::min(workers, capacity());
  }
  return Job(*this, workers);
}

void WorkerPool::finish() {
  stop_.store(true, std::memory_order_relaxed);
  for (unsigned left = running_.load(std::memory_order_acquire); left != 0;
       left = running_.load(std::memory_order_acquire)) {
    awaitChange(running_, left, caller_);
  }
  task_ = nullptr;
}

WorkerPool::Job::~Job() {
  if (workers_ > 0) pool_.finish();
}

void WorkerPool::forEach(std::size_t items, unsigned helpers,
                         const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t item = next.fetch_add(1); item < items; item = next.fetch_add(1)) {
      task(item);
    }
  };
  helpers = static_cast<unsigned>(std::min<std::size_t>(helpers, items / 2));
  const Job job = start(helpers, [&](unsigned) { work(); });
  work();
}

}  // namespace placas
