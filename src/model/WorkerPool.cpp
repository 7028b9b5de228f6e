#include "model/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace placas {

namespace {

// How long a thread that waits for the next job, or for the end of one, looks before it sleeps.
// An evaluation runs its jobs back to back and each lasts milliseconds or less: waking a thread
// that sleeps costs tens of microseconds, more than the whole of a small job.
constexpr std::chrono::microseconds kLookingTime{50};

// A pause between two looks that lets the other threads of the core (and the memory) get on.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned threads)
    : capacity_(std::min(threads, (1u << kCountBits) - 1)),
      sleepers_(std::make_unique<Sleeper[]>(capacity_)) {}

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
  quit_.store(true, std::memory_order_relaxed);
  job_.fetch_add(jobWord(1, 0), std::memory_order_release);
  for (unsigned t = 0; t < threads_.size(); ++t) wakeUp(sleepers_[t]);
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::startThreads(std::uint64_t latest) {
  threads_.reserve(capacity_);
  for (unsigned t = 0; t < capacity_; ++t) {
    try {
      threads_.emplace_back([this, t, latest] { workerLoop(t, latest); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started do the work
    }
  }
  capacity_ = static_cast<unsigned>(threads_.size());
}

void WorkerPool::workerLoop(unsigned index, std::uint64_t seen) {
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
  const bool first = workers > 0 && threads_.empty();
  workers = std::min(workers, capacity_);
  if (workers == 0) return Job(*this, 0);
  task_ = std::move(task);
  running_.store(workers, std::memory_order_relaxed);
  stop_.store(false, std::memory_order_relaxed);
  // The job's number changes with its count: a released word the workers acquire, after which
  // they see the task and the count of the job it names.
  const std::uint64_t latest = job_.load(std::memory_order_relaxed);
  job_.store(jobWord((latest >> kCountBits) + 1, workers), std::memory_order_release);
  for (unsigned t = 0; t < std::min<std::size_t>(workers, threads_.size()); ++t) {
    wakeUp(sleepers_[t]);
  }
  if (first) {
    // The first job starts the threads, each of which takes it up at once, while the next one is
    // being started: starting them takes about as long as a small job. Those the system would not
    // start are taken off the job.
    startThreads(latest);
    if (capacity_ < workers) {
      const unsigned missing = workers - capacity_;
      workers = capacity_;
      running_.fetch_sub(missing, std::memory_order_acq_rel);
    }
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
