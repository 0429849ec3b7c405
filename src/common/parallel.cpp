#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace sylvanex {

namespace {

// The pool of the run on this thread, installed by UseThreadPool. Each
// thread has its own: two runs on two threads of one process, each with its
// pool, never see each other's (nothing here is process-wide).
thread_local ThreadPool* installedPool = nullptr;
// True on a thread while it runs a task of a loop: a loop started there runs
// serially on that thread.
thread_local bool insideTask = false;

// The checkpoint of the run on this thread (UseLoopCheckpoint): only the
// thread that installed it calls it.
thread_local const std::function<void()>* installedCheckpoint = nullptr;

// A loop stopped by its checkpoint: the other threads leave their tasks, and
// the checkpoint's exception is the one the loop throws.
struct Stop {
  std::atomic<bool> stopped{false};
  std::exception_ptr why;
};
// The stop of the loop whose task this thread is running (none outside one).
thread_local Stop* currentStop = nullptr;

// Thrown on the other threads of a stopped loop; never leaves the loop.
struct LoopStopped {};

}  // namespace

int threadsFromSetting(const char* value) {
  if (value == nullptr) return 0;
  std::string_view text(value);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  long long threads = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), threads);
  if (text.empty() || ec == std::errc::invalid_argument || end != text.data() + text.size())
    return 0;
  if (ec == std::errc::result_out_of_range) return kMaxThreads;  // a long row of digits
  if (threads < 1) return 0;
  return static_cast<int>(std::min<long long>(threads, kMaxThreads));
}

int threadsFromEnvironment() {
  const int set = threadsFromSetting(std::getenv(kThreadsVariable));
  if (set > 0) return set;
  // The processors this process may run on (taskset, a container's cpuset),
  // which can be fewer than the machine has.
  int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
  return std::clamp(cores, 1, kMaxThreads);
}

struct ThreadPool::Job {
  const std::function<void(int, int)>* task = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  std::vector<std::exception_ptr> errors;  // one per index
  Stop stop;
  int seats = 0;   // workers that may still join (under lock_)
  int active = 0;  // workers working on it (under lock_)
};

ThreadPool::ThreadPool(int threads) {
  const int workers = std::clamp(threads, 1, kMaxThreads) - 1;
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int w = 1; w <= workers; ++w) workers_.emplace_back([this, w] { workerLoop(w); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::work(Job& job, int worker) {
  insideTask = true;
  Stop* const outer = std::exchange(currentStop, &job.stop);
  for (;;) {
    if (job.stop.stopped.load(std::memory_order_relaxed)) break;
    try {
      loopCheckpoint();
    } catch (...) {
      break;
    }
    const int i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.count) break;
    try {
      (*job.task)(i, worker);
    } catch (...) {
      job.errors[static_cast<std::size_t>(i)] = std::current_exception();
    }
  }
  currentStop = outer;
  insideTask = false;
}

void ThreadPool::workerLoop(int worker) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    wake_.wait(guard, [&] { return stopping_ || (job_ != nullptr && job_->seats > 0); });
    if (stopping_) return;
    // A seat of the job: it stays alive until this worker has left it.
    Job& job = *job_;
    --job.seats;
    ++job.active;
    guard.unlock();
    work(job, worker);
    guard.lock();
    if (--job.active == 0) done_.notify_one();
  }
}

void ThreadPool::run(int count, const std::function<void(int, int)>& task) {
  if (count <= 0) return;
  std::lock_guard<std::mutex> one(runLock_);
  Job job;
  job.task = &task;
  job.count = count;
  job.errors.resize(static_cast<std::size_t>(count));
  // A loop of few indices wakes few workers: the calling thread takes one.
  const int helpers = std::min(count - 1, static_cast<int>(workers_.size()));
  if (helpers > 0) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      job.seats = helpers;
      job_ = &job;
    }
    for (int k = 0; k < helpers; ++k) wake_.notify_one();
  }
  work(job, 0);
  if (helpers > 0) {
    // Every index has been taken: no worker joins any more, and the calling
    // thread sleeps until the workers in the job have left it.
    std::unique_lock<std::mutex> guard(lock_);
    job.seats = 0;
    done_.wait(guard, [&] { return job.active == 0; });
    job_ = nullptr;
  }
  if (job.stop.why) std::rethrow_exception(job.stop.why);
  for (const std::exception_ptr& e : job.errors)
    if (e) std::rethrow_exception(e);
}

UseThreadPool::UseThreadPool(ThreadPool& pool) : previous_(std::exchange(installedPool, &pool)) {}

UseThreadPool::~UseThreadPool() {
  installedPool = previous_;
}

UseLoopCheckpoint::UseLoopCheckpoint(const std::function<void()>& checkpoint)
    : previous_(std::exchange(installedCheckpoint, checkpoint ? &checkpoint : nullptr)) {}

UseLoopCheckpoint::~UseLoopCheckpoint() {
  installedCheckpoint = previous_;
}

void loopCheckpoint() {
  if (installedCheckpoint != nullptr) {
    try {
      (*installedCheckpoint)();
    } catch (...) {
      // Inside a loop's task: the loop stops, and throws this when its
      // threads have left it.
      if (currentStop != nullptr && !currentStop->stopped.load()) {
        currentStop->why = std::current_exception();
        currentStop->stopped.store(true);
      }
      throw;
    }
  } else if (currentStop != nullptr && currentStop->stopped.load(std::memory_order_relaxed)) {
    throw LoopStopped{};
  }
}

int parallelWorkers() {
  const ThreadPool* pool = installedPool;
  return pool == nullptr || insideTask ? 1 : pool->size();
}

void parallelFor(int count, const std::function<void(int, int)>& task) {
  ThreadPool* pool = installedPool;
  if (pool == nullptr || insideTask || pool->size() == 1 || count <= 1) {
    for (int i = 0; i < count; ++i) {
      loopCheckpoint();
      task(i, 0);
    }
    return;
  }
  pool->run(count, task);
}

}  // namespace sylvanex
