// Threads for the loops whose iterations are independent of each other: the
// rows of a mean chronology, the curve fits of the series, the windows of
// the running correlations. Every iteration writes only its own results and
// every sum stays inside one iteration, so a loop gives the same bits on any
// number of threads.
//
// A pool belongs to a run: the caller of a data set's run makes one (or
// hands one in) and the run installs it with UseThreadPool on its own
// thread, for as long as it lasts. The installed pool is the calling
// thread's alone, so runs on several threads of one process, each with its
// pool, never meet. Without an installed pool (the unit tests, unless they
// install one) every loop runs on the calling thread, in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sylvanex {

// The environment variable that sets the number of threads.
inline constexpr const char* kThreadsVariable = "SYLVANEX_THREADS";
// Larger settings are cut to this.
inline constexpr int kMaxThreads = 64;

// The number of threads a setting of kThreadsVariable asks for: a positive
// whole number (cut to kMaxThreads), or 0 when the setting is absent, empty
// or anything else (the caller then uses the machine's processors).
int threadsFromSetting(const char* value);
// The number of threads of the program: kThreadsVariable when it is set to
// a positive whole number, otherwise the processors the process may run on.
int threadsFromEnvironment();

class ThreadPool {
 public:
  // `threads` threads in all (at least 1): the caller of run() and
  // threads - 1 workers started here.
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  int size() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls task(index, worker) once for every index in [0, count), spread over
  // the threads, and returns when every call has returned. `worker` (0 ..
  // size() - 1) names the thread that runs the call, so a task can use
  // scratch storage of its own thread. The calling thread runs tasks too,
  // and wakes no more workers than the loop has indices for the others.
  // When tasks throw, the other tasks still run, and the exception of the
  // lowest index is rethrown: what a loop in index order would have thrown.
  void run(int count, const std::function<void(int, int)>& task);

 private:
  struct Job;
  void workerLoop(int worker);
  static void work(Job& job, int worker);

  std::vector<std::thread> workers_;
  std::mutex runLock_;            // one run at a time
  std::mutex lock_;               // guards job_, the job's seats and active count, stopping_
  std::condition_variable wake_;  // a job has seats, or the pool stops
  std::condition_variable done_;  // the last worker of a job has left it
  Job* job_ = nullptr;
  bool stopping_ = false;
};

// Installs `pool` as the pool of the parallel loops started on the calling
// thread, for the lifetime of this object (the thread's previous one is
// restored afterwards). Other threads are not affected.
class UseThreadPool {
 public:
  explicit UseThreadPool(ThreadPool& pool);
  ~UseThreadPool();
  UseThreadPool(const UseThreadPool&) = delete;
  UseThreadPool& operator=(const UseThreadPool&) = delete;

 private:
  ThreadPool* previous_;
};

// A caller's chance to stop a long run from inside its loops (an interrupt):
// installed on the thread that runs the run, for the lifetime of this
// object, and called by loopCheckpoint on that thread only. It throws to stop
// the run; the loop it is thrown in stops handing out indices, its other
// threads leave their tasks at their next loopCheckpoint, and the exception
// reaches the caller of the loop once every thread has left it.
class UseLoopCheckpoint {
 public:
  explicit UseLoopCheckpoint(const std::function<void()>& checkpoint);
  ~UseLoopCheckpoint();
  UseLoopCheckpoint(const UseLoopCheckpoint&) = delete;
  UseLoopCheckpoint& operator=(const UseLoopCheckpoint&) = delete;

 private:
  const std::function<void()>* previous_;
};

// Called inside long loops, between units of work that take a moment (a
// series fitted, a row or window computed): on the thread that installed a
// checkpoint it calls it; on another thread of a loop that was stopped it
// throws, so the task is left. Elsewhere it does nothing.
void loopCheckpoint();

// The threads a parallel loop started on this thread may use: its installed
// pool's size, or 1 without a pool or inside a task of a loop (loops do not
// nest).
int parallelWorkers();

// Calls task(index, worker) for every index in [0, count): on this thread's
// installed pool, or in index order on this thread with worker 0 when parallelWorkers()
// is 1. Scratch storage indexed by `worker` needs parallelWorkers() slots.
void parallelFor(int count, const std::function<void(int, int)>& task);

}  // namespace sylvanex
