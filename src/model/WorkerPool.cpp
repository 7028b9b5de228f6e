#include "model/WorkerPool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace placas {

WorkerPool::WorkerPool(unsigned threads) : capacity_(threads) {}

unsigned WorkerPool::machineThreads() {
#ifdef __EMSCRIPTEN__
  return 0;  // a page's workers are the page's to give (host/page/WebPresenter.h)
#else
  return std::thread::hardware_concurrency();
#endif
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::startThreads() {
  threads_.reserve(capacity_);
  for (unsigned t = 0; t < capacity_; ++t) {
    try {
      threads_.emplace_back([this, t] { workerLoop(t); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started do the work
    }
  }
  capacity_ = static_cast<unsigned>(threads_.size());
}

void WorkerPool::workerLoop(unsigned index) {
  std::size_t seen = 0;
  for (;;) {
    std::function<void(unsigned)>* task = nullptr;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || (generation_ != seen && index < participants_); });
      if (quit_) return;
      seen = generation_;
      task = &task_;
    }
    (*task)(index);
    {
      const std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

WorkerPool::Job WorkerPool::start(unsigned workers, std::function<void(unsigned)> task) {
  if (workers > 0 && threads_.empty()) startThreads();
  workers = std::min(workers, capacity_);
  if (workers == 0) return Job(*this, 0);
  {
    const std::lock_guard lock(mutex_);
    task_ = std::move(task);
    participants_ = workers;
    running_ = workers;
    stop_.store(false, std::memory_order_relaxed);
    ++generation_;
  }
  wake_.notify_all();
  return Job(*this, workers);
}

void WorkerPool::finish() {
  stop_.store(true, std::memory_order_relaxed);
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_ == 0; });
  participants_ = 0;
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
